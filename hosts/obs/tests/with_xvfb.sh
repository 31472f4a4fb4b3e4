#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Runs a command against an Xvfb server of its own, then stops that server.
#
#   with_xvfb.sh COMMAND [ARGUMENT...]
#
# Xvfb picks a free display number itself (-displayfd) and writes it to a
# file; the command gets DISPLAY and software OpenGL (Mesa's llvmpipe), and
# the server is stopped by its process id however the command ends.
set -eu

work=$(mktemp -d "${TMPDIR:-/tmp}/zanfor-xvfb.XXXXXX")
xvfb_pid=
stop_server() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    fi
    rm -rf "$work"
}
trap stop_server EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!

tries=0
until [ -s "$work/display" ]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$tries" -ge 200 ]; then
        echo "with_xvfb.sh: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
done

status=0
DISPLAY=:$(head -n 1 "$work/display") LIBGL_ALWAYS_SOFTWARE=1 "$@" || status=$?
exit "$status"
