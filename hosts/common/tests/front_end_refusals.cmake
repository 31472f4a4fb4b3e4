# SPDX-License-Identifier: BSD-2-Clause
# The refusals every front end voices (stream/tests/front_end_refusals.txt),
# as test rows of a host whose cases are CMake lists.
#
#   zanfor_append_refusal_cases(<list> <setting> <settings> <template>)
#
# Appends to <list> one row per refusal: <template> with @option@, @value@
# and @named@ filled in, @named@ being the start of the message the host
# must show. An unknown setting is named with the host's own words for one
# and for all of them ("property" and "settings", "option" and "options").
function(zanfor_append_refusal_cases cases setting settings template)
    file(STRINGS ${PROJECT_SOURCE_DIR}/stream/tests/front_end_refusals.txt lines REGEX "^[a-z]")
    set(rows "${${cases}}")
    foreach(line IN LISTS lines)
        string(REPLACE " " ";" fields "${line}")
        list(GET fields 0 kind)
        list(GET fields 1 option)
        list(GET fields 2 value)
        if(kind STREQUAL "unknown")
            set(named "unknown ${setting} \"${option}\": the ${settings} are mode, strength, smooth,")
        else()
            set(named "invalid ${option} '${value}': use ")
        endif()
        string(CONFIGURE "${template}" row @ONLY)
        list(APPEND rows "${row}")
    endforeach()
    set(${cases} "${rows}" PARENT_SCOPE)
endfunction()
