#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Builds the benchmarks, runs them on one core with repetitions in random
# interleaved order, and prints the markdown tables of docs/performance.md.
#   bench/run.sh [output.json] [extra zanfor_bench arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/bench/bench.json}
shift || true
cmake --preset bench >/dev/null
cmake --build --preset bench
core=$(( $(nproc) - 2 ))
taskset -c "$core" build/bench/bench/zanfor_bench \
    --benchmark_repetitions=7 --benchmark_min_time=0.1 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$out" --benchmark_out_format=json "$@" >/dev/null
python3 bench/report.py "$out"
