# SPDX-License-Identifier: BSD-2-Clause
# Fails if loading the library would run code of its own: a static
# initialiser or exit-time destructor of any translation unit shows up as a
# _GLOBAL__sub_I_/_GLOBAL__sub_D_ function, and as an extra entry in
# .init_array beyond the one the C runtime's own start files put there.
#   cmake -DNM=<nm> -DREADELF=<readelf> -DLIBRARY=<file> -P check_load_time.cmake
execute_process(COMMAND ${NM} ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "_GLOBAL__sub_[ID]_[^\n]*" initialisers "${symbols}")
if(initialisers)
    message(FATAL_ERROR "load-time code in the library: ${initialisers}")
endif()

execute_process(COMMAND ${READELF} -W -S ${LIBRARY} OUTPUT_VARIABLE sections RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${READELF} failed on ${LIBRARY}")
endif()
# [Nr] Name Type Address Off Size ES ...: the size and the entry size.
foreach(section IN ITEMS .init_array .fini_array)
    string(REGEX MATCH "${section} +[A-Z_]+ +[0-9a-f]+ +[0-9a-f]+ +([0-9a-f]+) +([0-9a-f]+)" row "${sections}")
    if(row)
        math(EXPR entries "0x${CMAKE_MATCH_1} / 0x${CMAKE_MATCH_2}")
        message(STATUS "${section}: ${entries} entries")
        if(entries GREATER 1)
            message(FATAL_ERROR "${section} has ${entries} entries; only the C runtime's own one is expected")
        endif()
    endif()
endforeach()
