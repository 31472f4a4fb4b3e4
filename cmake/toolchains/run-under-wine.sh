#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Runs a Windows program under wine, for CMAKE_CROSSCOMPILING_EMULATOR.
# Wine keeps its state in a prefix folder; by default one per user in the
# temporary folder, created once (under a lock, since tests run in parallel).
#
# A 64-bit-only wine "runs" a 32-bit program by failing to start it and
# exiting with 0, so a 32-bit program is refused unless the prefix has the
# 32-bit system folder that a 32-bit wine installs, with exit status 77.
set -e
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/zanfor-wine-$(id -u)}"

# The PE header's machine field: 14c is i386, 8664 is x86-64.
pe_offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$1" | tr -d ' ' | sed 's/^0*//')
if [ "$machine" = 14c ]; then
    wine=$(command -v wine || echo /usr/lib/wine/wine)
else
    wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    flock "$WINEPREFIX/.creating" sh -c '[ -f "$WINEPREFIX/system.reg" ] || "$1" wineboot --init >/dev/null 2>&1' sh "$wine"
fi
if [ "$machine" = 14c ] && [ ! -e "$WINEPREFIX/drive_c/windows/syswow64/ntdll.dll" ]; then
    echo "run-under-wine: this wine cannot run 32-bit programs (install wine32)" >&2
    exit 77
fi
exec "$wine" "$@"
