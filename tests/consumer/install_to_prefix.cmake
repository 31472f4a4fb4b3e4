# SPDX-License-Identifier: BSD-2-Clause
# Installs the build into an emptied prefix, as a user's `cmake --install`
# would; REMOVE, when given, names a library (relative to the prefix, without
# its suffixes) whose files are then deleted, for the tests that must fail
# without it.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<prefix> -DCONFIG=<config> [-DREMOVE=<lib/libname>]
#         -P install_to_prefix.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --config ${CONFIG}
    RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
    message(FATAL_ERROR "cmake --install failed")
endif()
if(REMOVE)
    file(GLOB removed "${PREFIX}/${REMOVE}.*")
    if(NOT removed)
        message(FATAL_ERROR "nothing installed as ${PREFIX}/${REMOVE}.*")
    endif()
    file(REMOVE ${removed})
    message(STATUS "removed ${removed}")
endif()
