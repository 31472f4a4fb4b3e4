#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Turns zanfor_bench JSON output into markdown tables.

Usage: report.py bench.json [--sizes 1920x1088,720x576] [--rows REGEX] [--stat median|min]

Each cell is the median (or, with --stat min, the fastest) time per frame
over the repetitions and, in
brackets, its ratio to memcpy of the same plane measured in the same run.
Run the benchmark with --benchmark_repetitions=N (the medians are taken from
the aggregates, or computed here when only single runs are present).
"""
import argparse
import json
import re
import statistics
from collections import OrderedDict


def load(path, stat):
    with open(path) as f:
        data = json.load(f)
    times = OrderedDict()  # (size, label) -> [microseconds]
    medians = {}
    for b in data["benchmarks"]:
        name = b.get("run_name", b["name"]).removesuffix("/manual_time")
        size, _, label = name.partition("/")
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
        key = (size, label)
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[key] = b["real_time"] * scale
            times.setdefault(key, [])
        else:
            times.setdefault(key, []).append(b["real_time"] * scale)
    result = OrderedDict()
    for key, values in times.items():
        if stat == "min" and values:
            result[key] = min(values)
        elif values:
            result[key] = statistics.median(values)
        elif key in medians:
            result[key] = medians[key]
    return data.get("context", {}), result


SIZE_ORDER = ["176x144", "352x288", "720x576", "1280x720", "1920x1088", "1920x1088 stride 2048"]
ROW_ORDER = ["memcpy", "mode 1 photo same frame", "mode 1 photo", "mode 1 clip", "mode 1 worst",
             "mode 2 photo same frame", "mode 2 photo", "mode 2 clip", "mode 2 worst", "pass ",
             "plain table", "mode 1 statistics", "histogram", "cv::"]
PATH_ORDER = ["c", "sse2", "avx2", "avx512", "neon", "interface"]


def row_key(label):
    """Rows grouped as in docs/performance.md, whatever order they ran in."""
    group = next((i for i, p in enumerate(ROW_ORDER) if label.startswith(p)), len(ROW_ORDER))
    last = label.rsplit(" ", 1)[-1]
    path = PATH_ORDER.index(last) if last in PATH_ORDER else len(PATH_ORDER)
    return (group, path, label)


def size_key(size):
    return SIZE_ORDER.index(size) if size in SIZE_ORDER else len(SIZE_ORDER)


def fmt_time(us):
    return f"{us:.0f} µs" if us >= 100 else f"{us:.1f} µs"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("json")
    parser.add_argument("--sizes", help="comma-separated sizes to show (default: all)")
    parser.add_argument("--rows", help="regular expression of the rows to show")
    parser.add_argument("--stat", choices=["median", "min"], default="median",
                        help="statistic over the repetitions (min needs the single runs in the JSON)")
    args = parser.parse_args()
    context, medians = load(args.json, args.stat)

    sizes = sorted(OrderedDict.fromkeys(size for size, _ in medians), key=size_key)
    if args.sizes:
        wanted = args.sizes.split(",")
        sizes = [s for s in wanted if s in sizes]
    labels = sorted(OrderedDict.fromkeys(label for _, label in medians), key=row_key)
    if args.rows:
        labels = [l for l in labels if re.search(args.rows, l)]

    print(f"Run {context.get('date', '?')} on {context.get('host_name', '?')}, "
          f"{context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz, "
          f"load average {', '.join(f'{x:.1f}' for x in context.get('load_avg', []))}.")
    print()
    print("| | " + " | ".join(sizes) + " |")
    print("|---|" + "---|" * len(sizes))
    for label in labels:
        cells = []
        for size in sizes:
            t = medians.get((size, label))
            base = medians.get((size, "memcpy"))
            if t is None:
                cells.append("")
            elif base:
                cells.append(f"{fmt_time(t)} ({t / base:.2f}×)")
            else:
                cells.append(fmt_time(t))
        print(f"| {label} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
