# SPDX-License-Identifier: BSD-2-Clause
# Included by a host's tests that run a host program (cvlc, melt): sets
# ZANFOR_HOST_TEST_ENV, the environment such a test needs, and
# ZANFOR_HOST_TESTS_RUNNABLE.
#
# Host programs are not built with the sanitizers, so a sanitizer build's
# module needs the runtime loaded before it. GCC's shared runtime can be
# preloaded; with another compiler the host tests are not run.
set(ZANFOR_HOST_TEST_ENV "")
set(ZANFOR_HOST_TESTS_RUNNABLE ON)
if(ZANFOR_SANITIZE)
    if(CMAKE_C_COMPILER_ID STREQUAL "GNU")
        execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libasan.so
            OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
        # The hosts keep their plugins and caches until they exit: leak
        # detection would report the hosts' own memory, not the module's.
        set(ZANFOR_HOST_TEST_ENV "LD_PRELOAD=${asan_runtime};ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
    else()
        set(ZANFOR_HOST_TESTS_RUNNABLE OFF)
        message(STATUS "Host modules: their tests need GCC's shared sanitizer runtime; not run")
    endif()
endif()
