# SPDX-License-Identifier: BSD-2-Clause
# What the host modules' test scripts share; sourced, not run.

# A temporary folder, removed when the script ends: $work.
make_work_dir() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/zanfor-$1.XXXXXX")
    trap 'rm -rf "$work"' EXIT
}

# Every case's clip is this many frames long.
frames=6

# make_case_clip WIDTHxHEIGHT CLIP...
# The case's clip, $work/in.y4m, made by HOST_FRAMES: CLIP is 420, 422,
# 444 or mono, optionally followed by "letterbox".
make_case_clip() {
    local size=$1
    shift
    "$HOST_FRAMES" make "$work/in.y4m" "${size%x*}" "${size#*x}" "$frames" "$@"
}

# check_module_messages LOG PATTERN MESSAGE
# PATTERN picks the module's warning and error lines from the host's LOG.
# MESSAGE, unless it is "-", is a text every one of them must name, and at
# least one must be there; with "-" there must be none. A host may open a
# filter more than once for one stream (VLC retries a refused filter, melt
# builds its graph twice to find the profile), so a message may repeat.
check_module_messages() {
    local log=$1 pattern=$2 message=$3 lines others naming
    lines=$(grep -E -- "$pattern" "$log" || true)
    if [ "$message" = - ]; then
        others=$(printf '%s' "$lines" | grep -c . || true)
        naming=1
    else
        others=$(printf '%s' "$lines" | grep -vcF -- "$message" || true)
        naming=$(printf '%s' "$lines" | grep -cF -- "$message" || true)
    fi
    if [ "$others" != 0 ] || [ "$naming" = 0 ]; then
        cat "$log"
        echo "the module's warnings and errors are not the one expected ('$message'):" >&2
        printf '%s\n' "$lines" >&2
        return 1
    fi
}
