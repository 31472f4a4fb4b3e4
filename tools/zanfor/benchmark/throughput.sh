#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Whole-process throughput of zanfor enhance on a 1920x1080 4:2:0 Y4M file of
# 600 frames, each way it is used, beside the same without it:
#   - between two ffmpegs (ffmpeg decodes to Y4M, zanfor, ffmpeg reads it),
#     against cat in zanfor's place;
#   - between two cats, against cat in zanfor's place;
#   - from the file to /dev/null, against cat and ffmpeg re-writing the file;
# and zanfor's peak resident memory. Medians of RUNS runs (default 10) after
# 2 warm-up runs, each group in one hyperfine run, with the ratios.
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
source "$(dirname "$0")/hyperfine_groups.sh" 2 600  # warm-up runs, frames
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
source_ff="ffmpeg -v error -nostdin -i $video -f yuv4mpegpipe -"
sink_ff="ffmpeg -v error -nostdin -f yuv4mpegpipe -i - -f null -"
uptime
run_group pipeline \
    -n "ffmpeg | cat | ffmpeg" "$source_ff | cat | $sink_ff" \
    -n "ffmpeg | zanfor mode 1 | ffmpeg" "$source_ff | $zanfor enhance - - --mode 1 -q | $sink_ff" \
    -n "ffmpeg | zanfor mode 2 | ffmpeg" "$source_ff | $zanfor enhance - - --mode 2 -q | $sink_ff"
run_group cats \
    -n "cat | cat | cat" "cat $video | cat | cat > /dev/null" \
    -n "cat | zanfor mode 1 | cat" "cat $video | $zanfor enhance - - --mode 1 -q | cat > /dev/null" \
    -n "cat | zanfor mode 2 | cat" "cat $video | $zanfor enhance - - --mode 2 -q | cat > /dev/null"
run_group file \
    -n "cat" "cat $video > /dev/null" \
    -n "ffmpeg copy" "ffmpeg -v error -nostdin -i $video -f yuv4mpegpipe -y /dev/null" \
    -n "ffmpeg pp=al" "ffmpeg -v error -nostdin -i $video -vf pp=al -f yuv4mpegpipe -y /dev/null" \
    -n "zanfor mode 1" "$zanfor enhance $video /dev/null --mode 1 -q" \
    -n "zanfor mode 2" "$zanfor enhance $video /dev/null --mode 2 -q" \
    -n "zanfor mode 1, 1 thread" "$zanfor enhance $video /dev/null --mode 1 -q --threads 1" \
    -n "zanfor mode 2, 1 thread" "$zanfor enhance $video /dev/null --mode 2 -q --threads 1"
uptime
report_groups pipeline "ffmpeg | cat | ffmpeg" cats "cat | cat | cat" file "cat"
# Peak resident memory of zanfor in the pipeline, which is bounded by its
# ring of frames whatever the length of the stream.
python3 - "$zanfor" "$video" <<'PY'
import resource, subprocess, sys
zanfor, video = sys.argv[1:]
subprocess.run(f"cat '{video}' | '{zanfor}' enhance - - -q | cat > /dev/null", shell=True, check=True)
# The largest of the three processes, which is zanfor.
print(f"zanfor peak RSS, pipe to pipe: {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024:.1f} MiB")
PY
