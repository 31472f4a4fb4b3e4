# SPDX-License-Identifier: BSD-2-Clause
# Fails unless the library's dynamic symbol table defines exactly the two
# public functions.  cmake -DNM=<nm> -DLIBRARY=<file> -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" name "${line}")
    string(REGEX REPLACE "@.*$" "" name "${name}")
    list(APPEND names ${name})
endforeach()
list(SORT names)
message(STATUS "exported: ${names}")
if(NOT names STREQUAL "ContrastEnhanceInterface;pp_GetVersion")
    message(FATAL_ERROR "expected exactly ContrastEnhanceInterface and pp_GetVersion, got: ${names}")
endif()
