# SPDX-License-Identifier: BSD-2-Clause
# Sourced by the benchmarks beside it as
#   source hyperfine_groups.sh WARMUP FRAMES
# (warm-up runs before the measured ones; the frames each command handles),
# once they have set work (the folder of the results) and runs.
#
#   run_group NAME HYPERFINE_ARGS...
#     One group of commands in one hyperfine run, into $work/NAME.json.
#   report_groups NAME BASELINE [NAME BASELINE]...
#     Each command's median, frames per second, and its ratio to the median
#     of its group's BASELINE command, as table rows.
hyperfine_warmup=$1
hyperfine_frames=$2

run_group() {
    local name=$1
    shift
    hyperfine --warmup "$hyperfine_warmup" --runs "$runs" --export-json "$work/$name.json" "$@" >/dev/null
}

report_groups() {
    python3 - "$work" "$hyperfine_frames" "$@" <<'PY'
import json, statistics, sys
work, frames, pairs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
for group, baseline in zip(pairs[0::2], pairs[1::2]):
    results = json.load(open(f"{work}/{group}.json"))["results"]
    medians = {r["command"]: statistics.median(r["times"]) for r in results}
    width = max(map(len, medians))
    for command, median in medians.items():
        print(f"| {command:<{width}} | {median * 1000:8.0f} ms | {frames / median:6.1f} frames/s "
              f"| {median / medians[baseline]:5.3f} x {baseline} |")
PY
}
