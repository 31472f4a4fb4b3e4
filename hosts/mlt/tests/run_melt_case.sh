#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# One melt run through the MLT filter, checked frame by frame.
#
#   run_melt_case.sh WIDTHxHEIGHT CLIP CONSUMER EXPECTED MESSAGE FILTER [PROPERTY=VALUE...]
#
# Makes a Y4M clip (CLIP: 420, 422, 444 or mono, optionally followed by
# "letterbox") and has melt's avformat consumer write it as Y4M with the
# CONSUMER properties ("pix_fmt=yuv420p ...") twice: once as it is, once
# through -filter FILTER (zanfor or zanfor:ARG) with the properties. Every
# frame of the second must hold the luma host_frames expects (EXPECTED:
# "MODE STRENGTH" for the library's result, "0 0" for unchanged, "MODE
# STRENGTH SMOOTH AREA EDGES" for one stream's) and the chroma of the
# first: MLT resamples 4:2:0 chroma on its own, so the filter's duty is to
# leave MLT's chroma as it would be without it. The consumer runs with
# real_time=-1: every frame rendered, none dropped, however busy the machine.
# MESSAGE, unless it is "-", is a text every warning and error of the
# filter must name; with "-" the filter must give neither.
#
# CONSUMER "query" runs melt -query filter=zanfor instead and checks that the
# metadata describes the filter and its properties.
#
# MLT_REPOSITORY replaces MLT's whole module set, so the test repository
# holds links to the system's core and avformat modules beside the filter.
# Environment: HOST_FRAMES (the checker), MELT, MLT_SYSTEM_MODULES (the
# system's module folder), and either MLT_MODULE (the build's module,
# linked into a new folder) or INSTALLED_PREFIX and INSTALLED_LIBDIR (an
# installed tree, copied; its <libdir>/mlt-7 becomes the repository, as
# the README shows, so the module must find the library and its metadata
# there by itself).
set -euo pipefail
[ $# -ge 6 ] || { echo "usage: $0 WIDTHxHEIGHT CLIP CONSUMER EXPECTED MESSAGE FILTER [PROPERTY=VALUE...]" >&2; exit 2; }
size=$1 message=$5
read -ra clip <<<"$2"
read -ra consumer <<<"$3"
read -ra expected <<<"$4"
shift 5

. "$(dirname "$0")/../../common/tests/host_case.sh"
make_work_dir mlt
if [ -n "${INSTALLED_PREFIX:-}" ]; then
    cp -a "$INSTALLED_PREFIX" "$work/prefix"
    repository=$work/prefix/$INSTALLED_LIBDIR/mlt-7
else
    repository=$work/repository
    mkdir "$repository"
    ln -s "$MLT_MODULE" "$repository/"
fi
ln -s "$MLT_SYSTEM_MODULES/libmltcore.so" "$MLT_SYSTEM_MODULES/libmltavformat.so" "$repository/"
export MLT_REPOSITORY=$repository

if [ "${consumer[0]}" = query ]; then
    timeout -k 5 60 "$MELT" -query filter=zanfor </dev/null >"$work/query.txt" 2>&1 || { cat "$work/query.txt"; exit 1; }
    for text in "identifier: zanfor" "license: BSD-2-Clause" "identifier: mode" "- dark-curve" \
                "- black-stretch" "default: black-stretch" "identifier: strength" "minimum: 0" \
                "maximum: 10" "default: 5" "identifier: smooth" "maximum: 250" \
                "identifier: active-area" "- auto" "identifier: edges" "- library" \
                "identifier: range" "- limited" "identifier: lookahead"; do
        grep -qF -- "$text" "$work/query.txt" || {
            cat "$work/query.txt"; echo "melt -query does not show '$text'" >&2; exit 1; }
    done
    echo "melt -query describes the filter"
    exit 0
fi

make_case_clip "$size" "${clip[@]}"
# melt reads keys from its standard input and may wait for them. melt 7.12
# itself now and then never ends after the last frame, with or without the
# filter (its main loop keeps waiting for the stopped consumer), more often
# on a busy machine: a run that has not ended after 30 s is stopped and
# made again, up to three times.
run_melt() {
    local out=$1 attempt status
    shift
    for attempt in 1 2 3; do
        status=0
        : >"$work/melt.log"
        timeout -k 5 30 "$MELT" -silent "$work/in.y4m" "$@" -consumer "avformat:$out" real_time=-1 \
            "${consumer[@]}" </dev/null >>"$work/melt.log" 2>&1 || status=$?
        [ "$status" = 124 ] || [ "$status" = 137 ] || break
        echo "melt did not end (attempt $attempt)" >&2
    done
    if [ "$status" != 0 ]; then
        cat "$work/melt.log"; echo "melt failed (status $status)" >&2; exit 1
    fi
}
run_melt "$work/without.y4m"
# The clips say no range, which MLT takes as limited: full range is pinned
# (a case's own range= comes after it and wins), so that the library's bytes
# are what to expect.
run_melt "$work/out.y4m" -filter "$1" range=full "${@:2}"
check_module_messages "$work/melt.log" '^\[filter zanfor\]' "$message"
"$HOST_FRAMES" check "$work/in.y4m" "$work/out.y4m" planar "$frames" "$work/without.y4m" "${expected[@]}"
