#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Windows i686 DLL built with MinGW-w64: its export table must hold
# ContrastEnhanceInterface at ordinal 1 and pp_GetVersion at ordinal 2,
# undecorated, although 32-bit names would otherwise carry a leading
# underscore. The tests run only where wine can run 32-bit programs
# (wine32); a 64-bit-only wine cannot. wine's 32-bit loader has been seen
# to crash at process exit, after every test of the program had passed, on
# a loaded machine: cmake/toolchains/run-under-wine.sh runs a program again
# on that signature only.
set -euo pipefail
cmake --workflow --preset mingw32
dll=build/mingw32/bin/Zanfor_RizAzerIdez.dll
file "$dll" | grep -q 'PE32 executable (DLL).*Intel 80386'
cmake -DOBJDUMP=i686-w64-mingw32-objdump -DLIBRARY="$dll" -P tests/check_dll_exports.cmake
set +e
cmake/toolchains/run-under-wine.sh build/mingw32/bin/c_interface_test.exe
probe=$?
set -e
case $probe in
    0) ctest --preset mingw32 ;;
    77) echo "mingw32: built and export table checked; tests not run (no 32-bit wine here)" ;;
    *) echo "mingw32: c_interface_test.exe failed under wine" >&2; exit 1 ;;
esac
