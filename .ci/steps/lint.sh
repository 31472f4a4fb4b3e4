#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Static checks of the product code (src/, analysis/, stream/, media/,
# tools/, hosts/; not their tests) with the committed configurations
# (.clang-tidy and each folder's own, .cppcheck-suppressions), and a Clang
# build in which any static constructor or exit-time destructor in the
# library is an error.
set -euo pipefail
cmake --workflow --preset lint
# The product sources that this machine's build compiles (another
# architecture's kernels cannot be parsed with this target's headers).
mapfile -t sources < <(python3 -c '
import json, os
root = os.getcwd()
product = ("src", "analysis", "stream", "media", "tools", "hosts")
for entry in json.load(open("build/lint/compile_commands.json")):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    parts = path.split(os.sep)
    if parts[0] in product and "tests" not in parts:
        print(path)
' | sort -u)
# Four files at a time; any finding fails the step (xargs exits non-zero).
printf '%s\0' "${sources[@]}" | xargs -0 -n 4 -P 4 clang-tidy -p build/lint --quiet
tests=(stream/tests media/tests tools/zanfor/tests hosts/*/tests)
cppcheck --enable=all --inconclusive --std=c++20 --error-exitcode=1 --inline-suppr \
    --suppressions-list=.cppcheck-suppressions \
    --project=build/lint/compile_commands.json \
    --file-filter='src/*' --file-filter='analysis/*' --file-filter='stream/*' --file-filter='media/*' \
    --file-filter='tools/*' --file-filter='hosts/*' "${tests[@]/#/-i}" --quiet
echo "lint: clang-tidy and cppcheck clean on ${#sources[@]} files"
