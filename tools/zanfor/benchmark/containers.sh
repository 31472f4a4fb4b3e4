#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# What users run on a film: a 1920x1080 H.264 + AAC MP4 of 600 frames (made
# once with ffmpeg from lavfi sources, with temporal noise so that the
# encoder works as on camera footage), enhanced and encoded again:
#   - zanfor enhance in.mp4 out.mp4 against ffmpeg re-encoding the video with
#     the same encoder, quality and preset and copying the audio (and at
#     strength 0, which leaves the picture as it is: the enhanced picture,
#     with more contrast, takes the encoder longer);
#   - the same through a pipe of Y4M (ffmpeg | zanfor | ffmpeg, the audio
#     mapped back from the input), against cat in zanfor's place;
#   - zanfor inspect against ffmpeg decoding to nothing;
#   - a Y4M file to a real file, against cp;
# and the peak resident memory of the re-encodes. Medians of RUNS runs
# (default 3) after one warm-up run, each group in one hyperfine run.
#
#   tools/zanfor/benchmark/containers.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build/default}
runs=${2:-3}
zanfor=$(realpath "$build/bin/zanfor")
work=$(realpath -m "$build/benchmark")
mkdir -p "$work"
source "$(dirname "$0")/hyperfine_groups.sh" 1 600  # warm-up runs, frames
film=$work/film_1080p_600.mp4
frames=$work/film_1080p_600.y4m
if [ ! -s "$film" ]; then
    ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=20,noise=alls=8:allf=t" \
        -f lavfi -i "sine=frequency=300:duration=20" -c:v libx264 -preset fast -crf 20 -pix_fmt yuv420p \
        -color_primaries bt709 -color_trc bt709 -colorspace bt709 -c:a aac -b:a 128k "$film"
fi
[ -s "$frames" ] || ffmpeg -v error -nostdin -y -i "$film" -f yuv4mpegpipe "$frames"
out=$work/out
# The tool's default encoder settings for H.264 (media/container/encoder_table.cpp).
x264="-c:v libx264 -crf 18 -preset medium"
uptime
run_group encode \
    -n "ffmpeg re-encode" "ffmpeg -v error -nostdin -y -i $film $x264 -c:a copy $out.mp4" \
    -n "zanfor enhance" "$zanfor enhance -q $film $out.mp4" \
    -n "zanfor enhance --strength 0" "$zanfor enhance -q --strength 0 $film $out.mp4"
run_group pipe \
    -n "ffmpeg | cat | ffmpeg" \
    "ffmpeg -v error -nostdin -i $film -f yuv4mpegpipe - | cat | ffmpeg -v error -nostdin -y -f yuv4mpegpipe -i - -i $film -map 0:v -map 1:a $x264 -c:a copy $out.mp4" \
    -n "ffmpeg | zanfor | ffmpeg" \
    "ffmpeg -v error -nostdin -i $film -f yuv4mpegpipe - | $zanfor enhance -q - - | ffmpeg -v error -nostdin -y -f yuv4mpegpipe -i - -i $film -map 0:v -map 1:a $x264 -c:a copy $out.mp4"
run_group decode \
    -n "ffmpeg -f null" "ffmpeg -v error -nostdin -i $film -f null -" \
    -n "zanfor inspect" "$zanfor inspect -q $film > /dev/null"
run_group y4m \
    -n "cp" "cp $frames $out.y4m" \
    -n "zanfor enhance y4m" "$zanfor enhance -q $frames $out.y4m"
uptime
report_groups encode "ffmpeg re-encode" pipe "ffmpeg | cat | ffmpeg" decode "ffmpeg -f null" y4m "cp"
# Peak resident memory of each re-encode.
for command in "ffmpeg -v error -nostdin -y -i $film $x264 -c:a copy $out.mp4" "$zanfor enhance -q $film $out.mp4"; do
    /usr/bin/time -f "%M KiB peak RSS: ${command%% *} ${command##*/}" $command 2>&1 | tail -n 1
done
rm -f "$out.mp4" "$out.y4m"
