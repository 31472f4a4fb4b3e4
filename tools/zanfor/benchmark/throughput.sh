#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Whole-process throughput of zanfor enhance beside cat and ffmpeg, on a
# 1920x1080 4:2:0 Y4M file of 600 frames written to /dev/null.
#
#   tools/zanfor/benchmark/throughput.sh [BUILD_DIR] [RUNS]
#
# The file is made once with ffmpeg, from the dark sample clip in the
# samples folder beside the repository when it is there, otherwise from a
# synthetic source darkened to a similar level.
set -euo pipefail
build=${1:-build/default}
runs=${2:-10}
zanfor=$(realpath "$build/bin/zanfor")
work=$build/benchmark
mkdir -p "$work"
video=$work/dark_1080p_600.y4m
root=$(cd "$(dirname "$0")/../../.." && pwd)
sample=$root/../shared/samples/coffee_dark_pan_352x288_30f.y4m
if [ ! -s "$video" ]; then
    if [ -f "$sample" ]; then
        ffmpeg -v error -nostdin -stream_loop 19 -i "$sample" -vf scale=1920:1080 -pix_fmt yuv420p \
            -f yuv4mpegpipe -y "$video"
    else
        ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v 600 \
            -vf "lutyuv=y=val*0.35" -pix_fmt yuv420p -f yuv4mpegpipe -y "$video"
    fi
fi
uptime
hyperfine --warmup 2 --runs "$runs" --export-json "$work/throughput.json" \
    -n cat "cat $video > /dev/null" \
    -n "ffmpeg copy" "ffmpeg -v error -nostdin -i $video -f yuv4mpegpipe -y /dev/null" \
    -n "ffmpeg pp=al" "ffmpeg -v error -nostdin -i $video -vf pp=al -f yuv4mpegpipe -y /dev/null" \
    -n "zanfor mode 1" "$zanfor enhance $video /dev/null --mode 1 --strength 6 -q" \
    -n "zanfor mode 2" "$zanfor enhance $video /dev/null --mode 2 --strength 6 -q" \
    -n "zanfor mode 1, 1 thread" "$zanfor enhance $video /dev/null --mode 1 --strength 6 -q --threads 1" \
    -n "zanfor mode 2, 1 thread" "$zanfor enhance $video /dev/null --mode 2 --strength 6 -q --threads 1"
uptime
python3 - "$work/throughput.json" <<'PY'
import json, statistics, sys
for r in json.load(open(sys.argv[1]))["results"]:
    median = statistics.median(r["times"])
    print(f"| {r['command']:<24} | {median * 1000:8.0f} ms | {600 / median:7.0f} frames/s |")
PY
