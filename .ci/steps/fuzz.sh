#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Each libFuzzer target for a minute from the committed seeds; any crash,
# sanitizer report, failed check or input slower than 30 s stops the target
# and fails the step.
set -euo pipefail
cmake --workflow --preset fuzz
work=build/fuzz/ci
rm -rf "$work"
for target in fuzz_contrast_enhance fuzz_version fuzz_media_readers; do
    mkdir -p "$work/$target"
    build/fuzz/fuzz/$target -max_total_time=60 -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$work/$target-" "$work/$target" "fuzz/corpus/$target"
done
