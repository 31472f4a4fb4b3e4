# SPDX-License-Identifier: BSD-2-Clause
# What a built library exports, read back from the file, for the export
# checks (cmake -P scripts) of the library and of the stream library.
#
#   zanfor_dll_exports(<out> <objdump> <dll>)
#     <out>: "ORDINAL=NAME" for each name in the DLL's export table, sorted.
#   zanfor_shared_object_exports(<out> <nm> <library>)
#     <out>: each defined dynamic symbol as nm names it, "NAME" or
#     "NAME@@VERSION", sorted.
#   zanfor_expect_exports(<exported> <expected> <what expected is>)
#     Fails, showing both, unless the two lists are equal.

function(zanfor_dll_exports out objdump dll)
    execute_process(COMMAND ${objdump} -p "${dll}" OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${objdump} -p failed on ${dll}")
    endif()
    string(REGEX MATCH "Ordinal Base[ \t]+([0-9]+)" found "${headers}")
    if(NOT found)
        message(FATAL_ERROR "${dll} has no export table")
    endif()
    set(base ${CMAKE_MATCH_1})

    # objdump lists each name with the index of its address-table entry, as
    # "[   0] Name", or in older binutils with the ordinal too, as
    # "[   0] +base[   1] 0000 Name". The block may be printed twice.
    string(FIND "${headers}" "[Ordinal/Name Pointer] Table" start)
    if(start EQUAL -1)
        message(FATAL_ERROR "${dll} has no export name table")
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
    set(${out} "${exports}" PARENT_SCOPE)
endfunction()

function(zanfor_shared_object_exports out nm library)
    execute_process(COMMAND ${nm} -D --defined-only "${library}" OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${nm} failed on ${library}")
    endif()
    string(REGEX MATCHALL "[^\n]+" lines "${listing}")
    list(TRANSFORM lines REPLACE "^.* " "")
    list(SORT lines)
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(zanfor_expect_exports exported expected what)
    if(NOT exported STREQUAL expected)
        message(FATAL_ERROR "exported:\n  ${exported}\n${what}:\n  ${expected}")
    endif()
    list(LENGTH exported count)
    message(STATUS "${count} names exported, as ${what}: ${exported}")
endfunction()
