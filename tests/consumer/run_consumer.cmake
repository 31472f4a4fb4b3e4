# SPDX-License-Identifier: BSD-2-Clause
# Builds and runs the consumers (of the library, of the stream library)
# against an installed tree, in one of two ways:
#
#   cmake -DMODE=cmake|pkg-config -DPREFIX=<prefix> -DLIBDIR=<libdir>
#         -DSOURCE_DIR=<tests/consumer> -DWORK_DIR=<scratch> -DCC=<compiler>
#         [-DC_FLAGS=<flags>] [-DGENERATOR=<gen> -DMAKE_PROGRAM=<tool>]
#         [-DPKG_CONFIG=<pkg-config>] -P run_consumer.cmake
#
# Only the prefix is given to the build; each consumer then reports which
# library file it ran with, and that file must lie inside the prefix.
cmake_minimum_required(VERSION 3.25)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed
        OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(failed)
        message(FATAL_ERROR "failed (${failed}): ${ARGN}\n${out}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")

if(MODE STREQUAL "cmake")
    set(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR} -G ${GENERATOR}
        -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
        -DCMAKE_C_COMPILER=${CC} "-DCMAKE_C_FLAGS=${C_FLAGS}"
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_PREFIX_PATH=${PREFIX}
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
        -DZANFOR_EXPECTED_PREFIX=${PREFIX})
    run(${configure} -B ${WORK_DIR}/build)
    run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
    run(${WORK_DIR}/build/consumer)
    set(consumer_output "${out}")
    run(${WORK_DIR}/build/stream_consumer)
    list(APPEND consumer_output "${out}")

    # A later major version is an ABI break, so asking for 3 must fail.
    execute_process(COMMAND ${configure} -B ${WORK_DIR}/wrong-major -DZANFOR_REQUIRED_VERSION=3.0
        RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT failed)
        message(FATAL_ERROR "find_package(ZanforRizAzerIdez 3.0) was satisfied by version 2:\n${out}")
    endif()
elseif(MODE STREQUAL "pkg-config")
    set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
    run(${PKG_CONFIG} --cflags --libs zanfor-rizazeridez)
    string(STRIP "${out}" flags)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    message(STATUS "pkg-config: ${flags}")
    run(${PKG_CONFIG} --modversion zanfor-rizazeridez)
    message(STATUS "pkg-config version: ${out}")
    run(${CC} ${c_flags} ${SOURCE_DIR}/consumer.c ${flags} -o ${WORK_DIR}/consumer)
    run(${PKG_CONFIG} --cflags --libs zanfor-stream)
    string(STRIP "${out}" stream_flags)
    separate_arguments(stream_flags UNIX_COMMAND "${stream_flags}")
    run(${PKG_CONFIG} --modversion zanfor-stream)
    message(STATUS "pkg-config zanfor-stream version: ${out}")
    run(${CC} ${c_flags} ${SOURCE_DIR}/stream_consumer.c ${stream_flags} -o ${WORK_DIR}/stream_consumer)
    set(ENV{LD_LIBRARY_PATH} "${PREFIX}/${LIBDIR}")
    run(${WORK_DIR}/consumer)
    set(consumer_output "${out}")
    run(${WORK_DIR}/stream_consumer)
    list(APPEND consumer_output "${out}")
else()
    message(FATAL_ERROR "MODE must be cmake or pkg-config")
endif()

foreach(output IN LISTS consumer_output)
    message(STATUS "consumer: ${output}")
    if(output MATCHES "library: ([^\n]+)")
        file(REAL_PATH "${CMAKE_MATCH_1}" library)
        file(REAL_PATH "${PREFIX}" prefix)
        string(FIND "${library}" "${prefix}/" at)
        if(NOT at EQUAL 0)
            message(FATAL_ERROR "the consumer ran with ${library}, outside ${prefix}")
        endif()
    endif()
endforeach()
