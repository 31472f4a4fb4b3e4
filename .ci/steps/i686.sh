#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The whole test suite as 32-bit x86 code, every argument in its own 32-bit
# stack slot; the library must do its floating point in SSE2, with no x87
# instruction anywhere (an x87 intermediate changes the mode-1 gain).
set -euo pipefail
cmake --workflow --preset i686
library=build/i686/src/libZanfor_RizAzerIdez.so
file -L "$library" | grep -q 'ELF 32-bit.*80386'
if objdump -d "$library" | grep -E '\sf(ld|st|add|sub|mul|div|ist|ild|isttp|comi|ucomi)[a-z]*\s'; then
    echo "x87 instructions in $library" >&2
    exit 1
fi
echo "i686: 32-bit library without x87 instructions"
