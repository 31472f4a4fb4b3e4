#!/usr/bin/env bash
# The test suite built by Clang.
set -euo pipefail
cmake --workflow --preset clang
