#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Windows x86-64 DLL built with MinGW-w64: its export table (ordinals 1
# and 2, undecorated) and the whole test suite under wine.
#
# The mingw64 test preset leaves out two tests until the library holds the
# SSE state itself on MinGW: there feholdexcept/fesetenv save and restore
# only the x87 unit, so the flags of the mode-1 gain reach the caller, and a
# divide-by-zero trap the caller unmasked fires inside the library and ends
# the process (docs/reliability.md).
set -euo pipefail
cmake --workflow --preset mingw64
file build/mingw64/bin/Zanfor_RizAzerIdez.dll | grep -q 'PE32+ executable (DLL).*x86-64'
