#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Runs a Windows program under wine, for CMAKE_CROSSCOMPILING_EMULATOR.
#
# Loader: wine64 for an x86-64 program, the 32-bit loader (wine, from
# wine32) for an i386 one. Prefix: wine keeps its state in a prefix folder;
# by default one per user in the temporary folder, created once by wine64
# (under a lock, since tests run in parallel). A prefix made while only the
# 64-bit wine was installed lacks the 32-bit system folder, and the 32-bit
# loader then fails with "could not load kernel32.dll"; so the default
# prefix is named after the loaders present (-win64 without a 32-bit
# loader, -wow64 with one), and installing wine32 later gives a new one.
#
# A 64-bit-only wine "runs" a 32-bit program by failing to start it and
# exiting with 0, so a program this wine cannot run is refused with exit
# status 77 (CTest's skip), as is one the prefix has no system folder for.
#
# wine's 32-bit loader has been seen to crash at process exit on a loaded
# machine, after the program had finished and printed GoogleTest's passing
# summary. That signature alone (an i386 program, the loader ended by a
# signal, a "[  PASSED  ]" summary and no "[  FAILED  ]" line) runs the
# program once more; every other failure stands.
set -e
export WINEDEBUG="${WINEDEBUG:--all}"

find_loader() {
    for candidate in "$@"; do
        case $candidate in
            /*) [ -x "$candidate" ] && { echo "$candidate"; return; } ;;
            *) command -v "$candidate" 2>/dev/null && return ;;
        esac
    done
    return 0
}
wine64=$(find_loader wine64 /usr/lib/wine/wine64 /usr/lib64/wine/wine64)
wine32=$(find_loader /usr/lib/wine/wine /usr/lib32/wine/wine wine)
# Some systems' wine is itself the 64-bit loader or a wrapper around it.
[ -n "$wine32" ] && [ "$wine32" = "$wine64" ] && wine32=""

if [ -n "$wine32" ]; then layout=wow64; else layout=win64; fi
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/zanfor-wine-$(id -u)-$layout}"

# The PE header's machine field: 14c is i386, 8664 is x86-64.
pe_offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$1" | tr -d ' ' | sed 's/^0*//')
if [ "$machine" = 14c ]; then
    wine=$wine32
    system_dll=syswow64/ntdll.dll
else
    wine=$wine64
    system_dll=system32/ntdll.dll
fi
if [ -z "$wine" ]; then
    if [ "$machine" = 14c ]; then what="32-bit programs (install wine32)"; else what="64-bit programs (install wine64)"; fi
    echo "run-under-wine: no wine loader here runs $what" >&2
    exit 77
fi

creator=${wine64:-$wine32}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    flock "$WINEPREFIX/.creating" sh -c '[ -f "$WINEPREFIX/system.reg" ] || "$1" wineboot --init >/dev/null 2>&1' sh "$creator"
fi
# A 32-bit-only wine keeps 32-bit system files in system32.
[ -z "$wine64" ] && system_dll=system32/ntdll.dll
if [ ! -e "$WINEPREFIX/drive_c/windows/$system_dll" ]; then
    echo "run-under-wine: the prefix $WINEPREFIX has no drive_c/windows/$system_dll for this program (made by another wine?)" >&2
    exit 77
fi
[ "$machine" = 14c ] || exec "$wine" "$@"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$wine" "$@" >"$log" 2>&1 || status=$?
cat "$log"
if [ "$status" -ge 128 ] && grep -q '^\[  PASSED  \]' "$log" && ! grep -q '^\[  FAILED  \]' "$log"; then
    echo "run-under-wine: the loader ended by signal $((status - 128)) after the program had passed (its exit crash); once more" >&2
    status=0
    "$wine" "$@" || status=$?
fi
exit "$status"
