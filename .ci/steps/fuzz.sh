#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Each libFuzzer target for a minute from the committed seeds; any crash,
# sanitizer report, failed check or input slower than 30 s stops the target
# and fails the step. The step ends with each target's executions and rate,
# with the machine's processor count and load beside them.
set -euo pipefail
cmake --workflow --preset fuzz
work=build/fuzz/ci
rm -rf "$work"
targets=(fuzz_contrast_enhance fuzz_version fuzz_media_readers fuzz_stream)
for target in "${targets[@]}"; do
    mkdir -p "$work/$target"
    build/fuzz/fuzz/$target -max_total_time=60 -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$work/$target-" "$work/$target" "fuzz/corpus/$target" 2>&1 | tee "$work/$target.log"
done
echo "fuzz rates ($(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)):"
for target in "${targets[@]}"; do
    awk -v target="$target" '/^stat::number_of_executed_units/ {n = $2} /^stat::average_exec_per_sec/ {r = $2}
        END {printf "  %-22s %9d executions in 60 s, %5d/s\n", target, n, r}' "$work/$target.log"
done
