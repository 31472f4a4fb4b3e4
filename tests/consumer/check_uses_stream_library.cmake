# SPDX-License-Identifier: BSD-2-Clause
# An installed program or host module runs the stream library's kernels:
# it names the stream library (SONAME) as NEEDED, not the main library, and
# holds no kernel of its own (no symbol of the kernels, their per-CPU paths
# or their dispatch in its symbol table, local ones included).
#   cmake -DREADELF=<readelf> -DNM=<nm> -DFILE=<installed file> -DSONAME=<libzanfor_stream.so.N>
#         -P check_uses_stream_library.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${FILE}")
    message(FATAL_ERROR "not installed: ${FILE}")
endif()
execute_process(COMMAND ${READELF} -d "${FILE}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${READELF} -d failed on ${FILE}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
message(STATUS "${FILE}: ${needed}")
if(NOT needed MATCHES "\\[${SONAME}\\]")
    message(FATAL_ERROR "${FILE} does not need ${SONAME}: ${needed}")
endif()
if(needed MATCHES "libZanfor_RizAzerIdez")
    message(FATAL_ERROR "${FILE} needs the main library as well: ${needed}")
endif()
execute_process(COMMAND ${NM} -C --defined-only "${FILE}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} failed on ${FILE}")
endif()
string(REGEX MATCHALL "[^\n]*zanfor::[A-Za-z0-9_:]*(dark_curve|black_stretch|black_level|active_kernels|kernels_for|detect_cpu_features)[^\n]*"
    kernels "${symbols}")
if(kernels)
    string(REPLACE ";" "\n" kernels "${kernels}")
    message(FATAL_ERROR "${FILE} holds kernels of its own:\n${kernels}")
endif()
