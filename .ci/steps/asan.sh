#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cmake --workflow --preset asan
