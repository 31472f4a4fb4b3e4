#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The test suite built by Clang.
set -euo pipefail
cmake --workflow --preset clang
