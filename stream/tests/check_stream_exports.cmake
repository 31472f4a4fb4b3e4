# SPDX-License-Identifier: BSD-2-Clause
# The stream library's dynamic symbol table defines exactly the functions
# its header declares with ZANFOR_STREAM_API, each at version
# ZANFOR_STREAM_1, and the library carries its SONAME.
#   cmake -DNM=<nm> -DREADELF=<readelf> -DLIBRARY=<file> -DHEADER=<zanfor_stream.h>
#         -DSONAME=<libzanfor_stream.so.N> -P check_stream_exports.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${HEADER}" header)
string(REGEX MATCHALL "\nZANFOR_STREAM_API [^(;#]*[ *]([a-z0-9_]+)\\(" declarations "${header}")
set(declared "")
foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE "^.*[ *]([a-z0-9_]+)\\($" "\\1" name "${declaration}")
    list(APPEND declared ${name})
endforeach()
list(SORT declared)

execute_process(COMMAND ${NM} -D --defined-only "${LIBRARY}" OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(exported "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" symbol "${line}")
    if(symbol MATCHES "^ZANFOR_STREAM_1(@|$)")
        continue()  # the version node's own definition
    endif()
    if(NOT symbol MATCHES "@@ZANFOR_STREAM_1$")
        message(FATAL_ERROR "${symbol} is not at version ZANFOR_STREAM_1")
    endif()
    string(REGEX REPLACE "@.*$" "" symbol "${symbol}")
    list(APPEND exported ${symbol})
endforeach()
list(SORT exported)
if(NOT exported STREQUAL declared)
    message(FATAL_ERROR "exported:\n  ${exported}\ndeclared with ZANFOR_STREAM_API:\n  ${declared}")
endif()
list(LENGTH exported count)
message(STATUS "${count} functions exported, as declared")

execute_process(COMMAND ${READELF} -d "${LIBRARY}" OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "Library soname: \\[${SONAME}\\]")
    message(FATAL_ERROR "${LIBRARY} has no SONAME ${SONAME}:\n${dynamic}")
endif()
