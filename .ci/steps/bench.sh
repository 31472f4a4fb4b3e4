#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Builds the benchmarks and runs a short pass over the smallest size, so the
# benchmark and its report script keep working. Timings from CI are not
# figures; docs/performance.md says how those are taken.
set -euo pipefail
cmake --preset bench
cmake --build --preset bench
build/bench/bench/zanfor_bench --benchmark_filter='^176x144/' --benchmark_min_time=0.01 \
    --benchmark_out=build/bench/ci.json --benchmark_out_format=json >/dev/null
python3 bench/report.py build/bench/ci.json --rows '^(memcpy|mode)'
