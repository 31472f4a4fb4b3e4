#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Static checks of the library's sources with the committed configurations
# (.clang-tidy, .cppcheck-suppressions), and a Clang build in which any
# static constructor or exit-time destructor in the library is an error.
set -euo pipefail
cmake --workflow --preset lint
# The library's sources that this machine's build compiles (another
# architecture's kernels cannot be parsed with this target's headers).
mapfile -t sources < <(python3 -c '
import json, os, sys
root = os.getcwd()
for entry in json.load(open("build/lint/compile_commands.json")):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if path.startswith("src/"):
        print(path)
' | sort -u)
clang-tidy -p build/lint --quiet "${sources[@]}"
cppcheck --enable=all --inconclusive --std=c++20 --error-exitcode=1 --inline-suppr \
    --suppressions-list=.cppcheck-suppressions \
    --project=build/lint/compile_commands.json --file-filter='src/*' --quiet
echo "lint: clang-tidy and cppcheck clean on ${#sources[@]} files"
