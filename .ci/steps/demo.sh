#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The README's demo command.
set -euo pipefail
cmake --workflow --preset demo
