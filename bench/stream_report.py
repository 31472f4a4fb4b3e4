#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""The rows of zanfor_stream_bench's JSON output as a markdown table: the
fastest repetition of each row, and for a plan's apply its ratio to memcpy
of the same frames in the same run; then the paired cost rows (the library
and the stream timed on the same frame in each iteration).

    python3 bench/stream_report.py stream.json
"""
import collections
import json
import statistics
import sys


def paired_costs(rows):
    """The stream_cost_ rows: the library's and the stream's µs per frame
    timed in pairs, and the stream's extra share, for the repetition whose
    library time is the fastest and the median share over repetitions."""
    reps = collections.defaultdict(list)
    for row in rows:
        if "extra_pct" in row:
            reps[row["run_name"].replace("/manual_time", "")].append(row)
    if not reps:
        return
    print()
    print("| paired row | library µs | stream µs | extra (fastest library) | extra (median) |")
    print("|---|---|---|---|---|")
    for name in sorted(reps):
        fastest = min(reps[name], key=lambda r: r["library_us"])
        median = statistics.median(r["extra_pct"] for r in reps[name])
        print(f"| {name} | {fastest['library_us']:.1f} | {fastest['stream_us']:.1f} | "
              f"{fastest['extra_pct']:+.1f} % | {median:+.1f} % |")


def main(path):
    runs = collections.defaultdict(list)
    rows = [row for row in json.load(open(path))["benchmarks"] if row.get("run_type") == "iteration"]
    for row in rows:
        runs[row["run_name"]].append(row["real_time"] / 1000.0)
    fastest = {name: min(times) for name, times in runs.items()}
    # "memcpy/3840x2160/8bit/manual_time" is the baseline of every row
    # ending in "3840x2160/8bit/manual_time".
    baselines = {name.split("/", 1)[1]: t for name, t in fastest.items() if name.startswith("memcpy/")}
    print("| row | µs per frame (fastest) | × memcpy |")
    print("|---|---|---|")
    for name in sorted(fastest):
        frames = name.split("/", 2)[-1]
        base = baselines.get(frames)
        ratio = f"{fastest[name] / base:.2f}×" if base and not name.startswith("memcpy/") else ""
        print(f"| {name.replace('/manual_time', '')} | {fastest[name]:.1f} | {ratio} |")
    paired_costs(rows)


if __name__ == "__main__":
    main(sys.argv[1])
