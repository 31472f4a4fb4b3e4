# SPDX-License-Identifier: BSD-2-Clause
# Fails unless the DLL's export table holds exactly ContrastEnhanceInterface
# at ordinal 1 and pp_GetVersion at ordinal 2, both under undecorated names.
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<dll> -P check_dll_exports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} -p failed on ${LIBRARY}")
endif()

string(REGEX MATCH "Ordinal Base[ \t]+([0-9]+)" found "${headers}")
if(NOT found)
    message(FATAL_ERROR "${LIBRARY} has no export table")
endif()
set(base ${CMAKE_MATCH_1})

# objdump lists each name with the index of its address-table entry, as
# "[   0] Name", or in older binutils with the ordinal too, as
# "[   0] +base[   1] 0000 Name". The block may be printed twice.
string(FIND "${headers}" "[Ordinal/Name Pointer] Table" start)
if(start EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} has no export name table")
endif()
string(SUBSTRING "${headers}" ${start} -1 table)
string(REGEX REPLACE "\n[ \t]*\n.*" "" table "${table}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" rows "${table}")
set(exports "")
foreach(row IN LISTS rows)
    if(row MATCHES "^\\[ *[0-9]+\\] \\+base\\[ *([0-9]+)\\] +[0-9a-f]+ +([^ ]+)$")
        set(ordinal ${CMAKE_MATCH_1})
        set(name ${CMAKE_MATCH_2})
    elseif(row MATCHES "^\\[ *([0-9]+)\\] ([^ ]+)$")
        math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
        set(name ${CMAKE_MATCH_2})
    else()
        message(FATAL_ERROR "unexpected export row: ${row}")
    endif()
    list(APPEND exports "${ordinal}=${name}")
endforeach()
list(REMOVE_DUPLICATES exports)
list(SORT exports)
message(STATUS "exports of ${LIBRARY}: ${exports}")
if(NOT exports STREQUAL "1=ContrastEnhanceInterface;2=pp_GetVersion")
    message(FATAL_ERROR "expected 1=ContrastEnhanceInterface;2=pp_GetVersion, got: ${exports}")
endif()
