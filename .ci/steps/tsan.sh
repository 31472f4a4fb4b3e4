#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The concurrency tests, library included, built with ThreadSanitizer.
set -euo pipefail
cmake --workflow --preset tsan
