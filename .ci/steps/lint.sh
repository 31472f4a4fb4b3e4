#!/usr/bin/env bash
# Static checks of the library's sources with the committed configurations
# (.clang-tidy, .cppcheck-suppressions), and a Clang build in which any
# static constructor or exit-time destructor in the library is an error.
set -euo pipefail
cmake --workflow --preset lint
mapfile -t sources < <(git ls-files 'src/*.cpp' 2>/dev/null || find src -name '*.cpp')
clang-tidy -p build/lint --quiet "${sources[@]}"
cppcheck --enable=all --inconclusive --std=c++20 --error-exitcode=1 --inline-suppr \
    --suppressions-list=.cppcheck-suppressions \
    --project=build/lint/compile_commands.json --file-filter='src/*' --quiet
echo "lint: clang-tidy and cppcheck clean on ${#sources[@]} files"
