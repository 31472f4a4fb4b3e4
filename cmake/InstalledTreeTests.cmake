# SPDX-License-Identifier: BSD-2-Clause
# Tests of the installed tree. The build is installed twice into scratch
# prefixes: once whole (fixture zanfor_installed) and once with the stream
# library removed (fixture zanfor_installed_without_stream). A test of the
# installed tree registered with zanfor_add_installed_test runs on both and
# must fail on the second: so it cannot pass by finding the stream library
# in the build tree, or by not needing it.
#
# ZANFOR_INSTALL_TEST_PREFIX is the whole prefix; it is empty where the
# installed tree is not tested (cross and non-Linux builds).
include(GNUInstallDirs)

set(ZANFOR_INSTALL_TEST_PREFIX "")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
    set(ZANFOR_INSTALL_TEST_PREFIX ${PROJECT_BINARY_DIR}/consumer/prefix)
    set(ZANFOR_INSTALL_TEST_PREFIX_WITHOUT_STREAM ${PROJECT_BINARY_DIR}/consumer/prefix-without-stream)
    foreach(variant IN ITEMS whole without_stream)
        if(variant STREQUAL "whole")
            set(prefix ${ZANFOR_INSTALL_TEST_PREFIX})
            set(name install_to_prefix)
            set(fixture zanfor_installed)
            set(remove "")
        else()
            set(prefix ${ZANFOR_INSTALL_TEST_PREFIX_WITHOUT_STREAM})
            set(name install_without_stream_library)
            set(fixture zanfor_installed_without_stream)
            set(remove "${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_PREFIX:zanfor_stream>zanfor_stream")
        endif()
        add_test(NAME ${name}
            COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DPREFIX=${prefix} -DCONFIG=$<CONFIG>
                -DREMOVE=${remove} -P ${PROJECT_SOURCE_DIR}/tests/consumer/install_to_prefix.cmake)
        set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${fixture} LABELS installed)
    endforeach()
endif()

# zanfor_add_installed_test(NAME COMMAND <command...> [ENVIRONMENT <var=value...>]
#                           [TIMEOUT <seconds>])
# COMMAND and ENVIRONMENT write the prefix as <prefix>. Adds NAME on the
# whole installed tree and NAME.without_stream_library, expected to fail,
# on the tree without the stream library.
function(zanfor_add_installed_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "COMMAND;ENVIRONMENT")
    if(NOT ZANFOR_INSTALL_TEST_PREFIX)
        return()
    endif()
    foreach(variant IN ITEMS whole without_stream)
        if(variant STREQUAL "whole")
            set(prefix ${ZANFOR_INSTALL_TEST_PREFIX})
            set(test ${name})
            set(fixture zanfor_installed)
        else()
            set(prefix ${ZANFOR_INSTALL_TEST_PREFIX_WITHOUT_STREAM})
            set(test ${name}.without_stream_library)
            set(fixture zanfor_installed_without_stream)
        endif()
        string(REPLACE "<prefix>" "${prefix}" command "${arg_COMMAND}")
        string(REPLACE "<prefix>" "${prefix}" environment "${arg_ENVIRONMENT}")
        add_test(NAME ${test} COMMAND ${command})
        set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED ${fixture} LABELS installed)
        if(environment)
            set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
        endif()
        if(arg_TIMEOUT)
            set_tests_properties(${test} PROPERTIES TIMEOUT ${arg_TIMEOUT})
        endif()
        if(variant STREQUAL "without_stream")
            set_tests_properties(${test} PROPERTIES WILL_FAIL TRUE)
        endif()
    endforeach()
endfunction()

# zanfor_add_installed_binary_check(NAME <file relative to the prefix>)
# The installed program or module needs the stream library (a NEEDED entry
# for its SONAME), neither the main library nor a copy of the kernels of
# its own (no kernel symbol in its symbol table).
function(zanfor_add_installed_binary_check name file)
    if(NOT ZANFOR_INSTALL_TEST_PREFIX OR NOT CMAKE_READELF OR NOT CMAKE_NM)
        return()
    endif()
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF} -DNM=${CMAKE_NM}
            -DFILE=${ZANFOR_INSTALL_TEST_PREFIX}/${file} -DSONAME=$<TARGET_SONAME_FILE_NAME:zanfor_stream>
            -P ${PROJECT_SOURCE_DIR}/tests/consumer/check_uses_stream_library.cmake)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED zanfor_installed LABELS installed)
endfunction()
