#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# What the VLC module and the MLT filter cost per frame beyond the library.
#
#   hosts/common/benchmark/host_overhead.sh BUILD_DIR IN.y4m [RUNS] [MODE] [STRENGTH]
#   (ZANFOR_BENCH_CPU: the processor the hosts run on, default 2)
#
# Times with hyperfine whole runs of cvlc (a transcode to raw I420, output
# discarded) and of melt (avformat to /dev/null, every frame rendered on one
# thread, real_time=-1, once as melt asks by
# default, packed 4:2:2, once planar 4:2:0) over IN.y4m, each without and
# with the module, then prints the difference of the median times per
# frame next to the library's own time per frame on the same frames
# (host_frames time). The module's cost beyond
# the library is its overhead: for VLC the copy of each picture, for MLT's
# packed frames gathering and putting back the luma, for both the stream
# layer and the host's filter plumbing. Each module also runs at strength
# 0, where it takes the frame from the host and hands it back untouched:
# what the host charges for having a filter there at all.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR IN.y4m [RUNS] [MODE] [STRENGTH]" >&2; exit 2; }
build=$(realpath "$1") input=$(realpath "$2") runs=${3:-10} mode=${4:-2} strength=${5:-5}
# Every host run on one processor: their threads then take turns, so the
# wall time is all their work, which stays comparable on a busy machine.
cpu=${ZANFOR_BENCH_CPU:-2}
modes=(- dark-curve black-stretch)
mode_name=${modes[$mode]}

work=$(mktemp -d "${TMPDIR:-/tmp}/zanfor-overhead.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/vlc" "$work/mlt" "$work/lib" "$work/home"
cp "$build"/vlc/plugins/video_filter/libzanfor_plugin.so "$work/vlc/"
cp -a "$build"/src/libZanfor_RizAzerIdez.so* "$work/lib/"
cp "$input" "$work/in.y4m"
ln -s "$(pkg-config --variable=moduledir mlt-framework-7)"/libmlt{core,avformat}.so "$work/mlt/"
ln -s "$(find "$build/mlt" -name libmltzanfor.so)" "$work/mlt/"
chmod -R a+rX "$work"
as_user=
if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$work/home"
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups --"
fi

vlc="cd $work/home && taskset -c $cpu $as_user env HOME=$work/home VLC_PLUGIN_PATH=$work/vlc LD_LIBRARY_PATH=$work/lib \
cvlc -I dummy -q $work/in.y4m vlc://quit </dev/null"
melt="taskset -c $cpu env MLT_REPOSITORY=$work/mlt melt -silent $work/in.y4m"
melt_out="-consumer avformat:/dev/null f=yuv4mpegpipe pix_fmt=yuv420p real_time=-1"
hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$work/times.json" \
    -n vlc "$vlc --sout '#transcode{vcodec=I420}:dummy'" \
    -n vlc+zanfor0 "$vlc --sout '#transcode{vcodec=I420,vfilter=zanfor{strength=0}}:dummy'" \
    -n vlc+zanfor "$vlc --sout '#transcode{vcodec=I420,vfilter=zanfor{mode=$mode_name,strength=$strength}}:dummy'" \
    -n melt "$melt $melt_out </dev/null" \
    -n melt+zanfor0 "$melt -filter zanfor strength=0 $melt_out </dev/null" \
    -n melt+zanfor "$melt -filter zanfor mode=$mode_name strength=$strength $melt_out </dev/null" \
    -n melt-planar "$melt $melt_out mlt_image_format=yuv420p </dev/null" \
    -n melt-planar+zanfor0 "$melt -filter zanfor strength=0 $melt_out mlt_image_format=yuv420p </dev/null" \
    -n melt-planar+zanfor "$melt -filter zanfor mode=$mode_name strength=$strength $melt_out mlt_image_format=yuv420p </dev/null" >&2

taskset -c "$cpu" "$build/tests/hosts/common/tests/host_frames" time "$input" "$mode" "$strength" 3 | tee "$work/library.txt"
/usr/bin/python3 - "$work/times.json" "$work/library.txt" "$strength" <<'PY'
import json, re, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
found = re.search(r"^(\d+) frames.*library ([\d.]+) us, stream ([\d.]+) us", open(sys.argv[2]).read())
frames, library, stream = int(found[1]), float(found[2]), float(found[3])
print(f"{frames} frames; library alone {library:.0f} us per frame, stream layer {stream:.0f} us (medians)")
strength = int(sys.argv[3])
print(f"| host | without (ms) | with, strength 0 / {strength} (ms) | per frame, strength 0 (us) | per frame, strength {strength} (us) | strength {strength} beyond the library (us) |")
print("|---|---:|---:|---:|---:|---:|")
for host in ("vlc", "melt", "melt-planar"):
    without, idle, with_ = (runs[name]["median"] for name in (host, host + "+zanfor0", host + "+zanfor"))
    idle_us = (idle - without) * 1e6 / frames
    work = (with_ - without) * 1e6 / frames
    print(f"| {host} | {without * 1e3:.0f} | {idle * 1e3:.0f} / {with_ * 1e3:.0f} | {idle_us:.0f} | {work:.0f} | {work - library:.0f} |")
PY
