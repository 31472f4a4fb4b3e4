#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The test suite cross-built for AArch64 and run under qemu-aarch64, so the
# NEON path is executed, not only compiled.
set -euo pipefail
cmake --workflow --preset aarch64
