#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""The rows of zanfor_stream_bench's JSON output as a markdown table: the
fastest repetition of each row, and for a plan's apply its ratio to memcpy
of the same frames in the same run.

    python3 bench/stream_report.py stream.json
"""
import collections
import json
import sys


def main(path):
    runs = collections.defaultdict(list)
    for row in json.load(open(path))["benchmarks"]:
        if row.get("run_type") == "iteration":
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


if __name__ == "__main__":
    main(sys.argv[1])
