#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The MLT filter in Kdenlive's and Shotcut's lists (each run headless under
# Xvfb) and a Kdenlive project rendered by melt with the tool's luma.
set -euo pipefail
cmake --preset default -B build/editors -DZANFOR_BUILD_TESTS=OFF -DZANFOR_BUILD_MLT=ON >/dev/null
cmake --build build/editors --target zanfor zanfor_mlt zanfor_mlt_editor_files
bash hosts/mlt/editors/tests/run_editors.sh build/editors
