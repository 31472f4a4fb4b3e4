#!/usr/bin/env bash
# The concurrency tests, library included, built with ThreadSanitizer.
set -euo pipefail
cmake --workflow --preset tsan
