#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# One transcode through the VLC module, checked frame by frame.
#
#   run_vlc_case.sh WIDTHxHEIGHT CLIP VCODEC LAYOUT VFILTER EXPECTED MESSAGE [VLC OPTION...]
#
# Makes a Y4M clip (CLIP: 420, 422, 444 or mono, optionally followed by
# "letterbox"), has cvlc transcode it to raw VCODEC in AVI through
# vfilter=VFILTER, then checks every output frame in the output LAYOUT
# against EXPECTED (VCODEC "play": cvlc plays the clip through
# --video-filter=VFILTER instead, and the log is checked; VCODEC "offset":
# the 4:2:0 clip is given to VLC as Matroska cropping its first 16 columns,
# so that the filter's pictures have a visible x offset, and played to
# VLC's YUV output, which writes the visible pictures; see below), host_frames' expectation: "MODE STRENGTH" for the
# library's result ("0 0": the frame unchanged), or "MODE STRENGTH SMOOTH
# AREA EDGES" for what one stream with those settings gives. MESSAGE, unless it is "-", is a text
# that every warning and error of the module must name (at least one, and
# at most one warning); with "-" the module must give neither. The module's
# warnings are shown (--verbose=1) unless a VLC OPTION says otherwise
# (--verbose=0: VLC's default, errors only). The clips are untagged, which
# VLC takes as limited range: every case pins full range (--zanfor-range=full,
# which a chain option may override), so that the library's bytes are what
# to expect.
#
# Environment: HOST_FRAMES (the checker), CVLC, for VCODEC offset
# CROPPED_MATROSKA (the clip's writer), for playback optionally
# LUA_INTF and PLAYED_LOG (see below), and either VLC_MODULE and
# ZANFOR_LIBRARY (the build's files) or INSTALLED_LIBDIR (an installed
# <prefix>/<libdir>, copied with its layout: the module must find the
# stream library there by itself).
# VLC refuses to run as root: as root, cvlc runs as nobody (65534), so the
# module, the library and the clip are copied into a temporary folder that
# user can read, wherever the build tree lies.
set -euo pipefail
[ $# -ge 7 ] || { echo "usage: $0 WIDTHxHEIGHT CLIP VCODEC LAYOUT VFILTER EXPECTED MESSAGE [VLC OPTION...]" >&2; exit 2; }
# Played runs follow VLC's clock: on a very busy machine a picture may reach
# the YUV output before the filter chain that VLC builds twice at the start
# is in place. Such a run is made again, three times in all; a fault of the
# module fails every one.
if [ "$3" = offset ] && [ -z "${VLC_CASE_ATTEMPT:-}" ]; then
    for attempt in 1 2 3; do
        VLC_CASE_ATTEMPT=$attempt "$0" "$@" && exit 0
        echo "played run $attempt of 3 failed" >&2
    done
    exit 1
fi
size=$1 vcodec=$3 layout=$4 vfilter=$5 message=$7
read -ra clip <<<"$2"
read -ra expected <<<"$6"
shift 7

. "$(dirname "$0")/../../common/tests/host_case.sh"
make_work_dir vlc
mkdir "$work/lib" "$work/home"
if [ -n "${INSTALLED_LIBDIR:-}" ]; then
    cp -a "$INSTALLED_LIBDIR"/lib*.so* "$INSTALLED_LIBDIR/vlc" "$work/lib/"
    plugins=$work/lib/vlc/plugins
    library_path=
else
    mkdir "$work/plugins"
    cp "$VLC_MODULE" "$work/plugins/"
    cp "$ZANFOR_LIBRARY" "$work/lib/"
    plugins=$work/plugins
    library_path=$work/lib
fi
make_case_clip "$size" "${clip[@]}"
# The frames to check the output against, and the output.
visible=$work/in.y4m output=$work/home/out.avi
if [ "$vcodec" = offset ]; then
    # VLC's YUV output moves each row's start by the x offset times the
    # visible width over the visible height, so the visible picture must be
    # square for it to write exactly that picture.
    [ "$(( ${size%x*} - 16 ))" = "${size#*x}" ] || {
        echo "offset: WIDTHxHEIGHT must be 16 columns wider than high" >&2; exit 2; }
    visible=$work/visible.y4m output=$work/home/out.y4m
    "$CROPPED_MATROSKA" "$work/in.y4m" 16 "$work/in.mkv" "$visible"
fi
chmod -R a+rX "$work"

as_user=()
if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$work/home"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
else
    chmod 700 "$work/home"
fi

# VLC_PLUGIN_PATH adds the folder to VLC's own plugins; no plugin cache, so
# the copied module is always scanned.
if [ "$vcodec" = play ]; then
    route=(--verbose=2 --vout=dummy --aout=dummy "--video-filter=$vfilter" "$work/in.y4m")
    # LUA_INTF: an interface script run beside the playback, slowed down so
    # that it acts while pictures still come.
    if [ -n "${LUA_INTF:-}" ]; then
        mkdir -p "$work/home/.local/share/vlc/lua/intf"
        cp "$LUA_INTF" "$work/home/.local/share/vlc/lua/intf/zanfor_test.lua"
        chmod -R a+rX "$work/home/.local"
        route+=(--extraintf=luaintf --lua-intf=zanfor_test --rate=0.2)
    fi
elif [ "$vcodec" = offset ]; then
    route=(--no-video-title-show --vout=yuv "--yuv-file=$output" --yuv-yuv4mpeg2
        --no-drop-late-frames --no-skip-frames "--video-filter=$vfilter" "$work/in.mkv")
else
    route=("$work/in.y4m"
        --sout "#transcode{vcodec=$vcodec,vfilter=$vfilter}:std{access=file,mux=avi,dst=$work/home/out.avi}")
fi
status=0
# A cvlc that does not end fails the test (the watchdog runs as the caller,
# so it can stop cvlc whatever user that runs as).
(cd "$work/home" && timeout -k 5 60 "${as_user[@]}" env HOME="$work/home" VLC_PLUGIN_PATH="$plugins" \
    LD_LIBRARY_PATH="$library_path" "$CVLC" -I dummy --no-plugins-cache --verbose=1 --zanfor-range=full "$@" \
    "${route[@]}" vlc://quit) \
    </dev/null >"$work/vlc.log" 2>&1 || status=$?
if [ "$status" != 0 ] || { [ "$vcodec" != play ] && [ ! -s "$output" ]; }; then
    cat "$work/vlc.log"
    echo "cvlc failed (status $status; 124: did not end within 60 s) or wrote nothing" >&2
    exit 1
fi

check_module_messages "$work/vlc.log" 'zanfor filter (warning|error)' "$message"
# A warning about the pictures is given once per stream.
warnings=$(grep -c 'zanfor filter warning' "$work/vlc.log" || true)
if [ "$warnings" -gt 1 ]; then
    cat "$work/vlc.log"; echo "$warnings warnings from the module, not one" >&2; exit 1
fi

if [ "$vcodec" = play ]; then
    grep -qF "zanfor filter debug: I420 $size, mode ${expected[0]}, strength ${expected[1]}," "$work/vlc.log" || {
        cat "$work/vlc.log"; echo "the module did not filter the played pictures" >&2; exit 1; }
    # PLAYED_LOG: more lines the played run must log, one a line.
    while IFS= read -r line; do
        [ -z "$line" ] || grep -qF -- "$line" "$work/vlc.log" || {
            cat "$work/vlc.log"; echo "the run did not log '$line'" >&2; exit 1; }
    done <<<"${PLAYED_LOG:-}"
    echo "played through the module: mode ${expected[0]}, strength ${expected[1]}"
    exit 0
fi
# The encoder drops the last frame when the stream ends.
shown=$((frames - 1))
if [ "$vcodec" = offset ]; then
    # Playing, VLC builds its filter chain twice as the video starts, and
    # under load the first picture may be shown before the filter is in it;
    # the last may not be shown at all. From the second picture on, then.
    height=${size#*x}
    for clip_file in "$visible" "$output"; do
        header=$(head -n 1 "$clip_file" | wc -c)
        { head -c "$header" "$clip_file"
          tail -c +$((header + 6 + height * height * 3 / 2 + 1)) "$clip_file"; } >"$work/rest.y4m"
        mv "$work/rest.y4m" "$clip_file"
    done
    shown=$((frames - 2))
fi
"$HOST_FRAMES" check "$visible" "$output" "$layout" "$shown" - "${expected[@]}"
