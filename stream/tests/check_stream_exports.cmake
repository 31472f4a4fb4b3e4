# SPDX-License-Identifier: BSD-2-Clause
# The stream library's dynamic symbol table defines exactly the functions
# its header declares with ZANFOR_STREAM_API, each at version
# ZANFOR_STREAM_1, and the library carries its SONAME; a DLL's export table
# names exactly those functions, undecorated.
#   cmake -DNM=<nm> -DREADELF=<readelf> -DLIBRARY=<file> -DHEADER=<zanfor_stream.h>
#         -DSONAME=<libzanfor_stream.so.N> -P check_stream_exports.cmake
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<dll> -DHEADER=<zanfor_stream.h> -P check_stream_exports.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../tests/support/export_tables.cmake)

file(READ "${HEADER}" header)
string(REGEX MATCHALL "\nZANFOR_STREAM_API [^(;#]*[ *]([a-z0-9_]+)\\(" declared "${header}")
list(TRANSFORM declared REPLACE "^.*[ *]([a-z0-9_]+)\\($" "\\1")
list(SORT declared)

if(OBJDUMP)
    zanfor_dll_exports(exported ${OBJDUMP} "${LIBRARY}")
    list(TRANSFORM exported REPLACE "^[0-9]+=" "")
    list(SORT exported)
else()
    zanfor_shared_object_exports(symbols ${NM} "${LIBRARY}")
    set(exported "")
    foreach(symbol IN LISTS symbols)
        if(symbol MATCHES "^ZANFOR_STREAM_1(@|$)")
            continue()  # the version node's own definition
        endif()
        if(NOT symbol MATCHES "@@ZANFOR_STREAM_1$")
            message(FATAL_ERROR "${symbol} is not at version ZANFOR_STREAM_1")
        endif()
        string(REGEX REPLACE "@.*$" "" symbol "${symbol}")
        list(APPEND exported ${symbol})
    endforeach()
endif()
zanfor_expect_exports("${exported}" "${declared}" "declared with ZANFOR_STREAM_API")

if(NOT OBJDUMP)
    execute_process(COMMAND ${READELF} -d "${LIBRARY}" OUTPUT_VARIABLE dynamic)
    if(NOT dynamic MATCHES "Library soname: \\[${SONAME}\\]")
        message(FATAL_ERROR "${LIBRARY} has no SONAME ${SONAME}:\n${dynamic}")
    endif()
endif()
