#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The library's test suite once under valgrind memcheck: any invalid read or
# write, use of an uninitialised value or leak fails the step. Valgrind does
# not model the SSE status flags and trap masks, so the tests that check
# them are left to the other builds.
set -euo pipefail
fp_state_tests=FloatingPointEnvironment.StatusFlagsAreLeftAsTheyWere:FloatingPointEnvironment.EnabledTrapsDoNotFire
fp_state_tests+=:SseEnvironment.*
cmake --workflow --preset valgrind
valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    build/valgrind/tests/zanfor_tests --gtest_brief=1 \
    --gtest_filter="-$fp_state_tests"
