# SPDX-License-Identifier: BSD-2-Clause
# The installed module loads on its own: with no search path set, the
# dynamic loader finds every library it needs, and none from the build tree
# outside the installed prefix.
#   cmake -DLDD=<ldd> -DMODULE=<installed zanfor-obs.so> -DBUILD_DIR=<build>
#         -DPREFIX=<prefix> -P check_installed_module.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${LDD} ${MODULE}
    OUTPUT_VARIABLE resolved ERROR_VARIABLE resolved RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "ldd ${MODULE} failed:\n${resolved}")
endif()
string(REPLACE "${PREFIX}/" "<prefix>/" outside "${resolved}")
foreach(word "not found" "${BUILD_DIR}")
    string(FIND "${outside}" "${word}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "${MODULE}: '${word}' in its libraries:\n${resolved}")
    endif()
endforeach()
message(STATUS "${MODULE} resolves all its libraries:\n${resolved}")
