#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# What the VLC module and the MLT filter cost per frame beyond the library.
#
#   hosts/common/benchmark/host_overhead.sh BUILD_DIR IN.y4m [RUNS] [MODE] [STRENGTH]
#
# Times with hyperfine whole runs of cvlc (a transcode to raw I420, output
# discarded) and of melt (avformat to /dev/null) over IN.y4m, each without
# and with the module, then prints the difference per frame next to the
# library's own time per frame on the same frames (host_frames time). The
# module's cost beyond the library is its overhead: for VLC the copy of
# each picture, for both the stream layer and the host's filter plumbing.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR IN.y4m [RUNS] [MODE] [STRENGTH]" >&2; exit 2; }
build=$(realpath "$1") input=$(realpath "$2") runs=${3:-10} mode=${4:-2} strength=${5:-5}
modes=(- dark-curve black-stretch)
mode_name=${modes[$mode]}
frames=$(grep -ac '^FRAME' "$input")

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

vlc="cd $work/home && $as_user env HOME=$work/home VLC_PLUGIN_PATH=$work/vlc LD_LIBRARY_PATH=$work/lib \
cvlc -I dummy -q $work/in.y4m vlc://quit </dev/null"
melt="env MLT_REPOSITORY=$work/mlt melt -silent $work/in.y4m"
melt_out="-consumer avformat:/dev/null f=yuv4mpegpipe pix_fmt=yuv420p </dev/null"
hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/times.json" \
    -n vlc "$vlc --sout '#transcode{vcodec=I420}:dummy'" \
    -n vlc+zanfor "$vlc --sout '#transcode{vcodec=I420,vfilter=zanfor{mode=$mode_name,strength=$strength}}:dummy'" \
    -n melt "$melt $melt_out" \
    -n melt+zanfor "$melt -filter zanfor mode=$mode_name strength=$strength $melt_out" >&2

"$build/tests/hosts/common/tests/host_frames" time "$input" "$mode" "$strength" 3 | tee "$work/library.txt"
/usr/bin/python3 - "$work/times.json" "$work/library.txt" "$frames" <<'PY'
import json, re, sys
times = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
library, stream = map(float, re.search(r"library ([\d.]+) us, stream ([\d.]+) us", open(sys.argv[2]).read()).groups())
frames = int(sys.argv[3])
print(f"{frames} frames; medians of whole runs; library alone {library:.0f} us per frame, stream layer {stream:.0f} us")
print("| host | without (ms) | with (ms) | module per frame (us) | beyond the library (us) |")
print("|---|---:|---:|---:|---:|")
for host in ("vlc", "melt"):
    without, with_ = times[host] * 1e3, times[host + "+zanfor"] * 1e3
    per_frame = (with_ - without) * 1e3 / frames
    print(f"| {host} | {without:.0f} | {with_:.0f} | {per_frame:.0f} | {per_frame - library:.0f} |")
PY
