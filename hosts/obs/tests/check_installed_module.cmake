# SPDX-License-Identifier: BSD-2-Clause
# The installed module finds the installed library beside its folder, with
# no search path set: the dynamic loader resolves it inside the prefix.
#   cmake -DLDD=<ldd> -DMODULE=<prefix>/<libdir>/obs-plugins/zanfor-obs.so
#         -DLIBDIR=<prefix>/<libdir> -P check_installed_module.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${LDD} ${MODULE}
    OUTPUT_VARIABLE resolved RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "ldd ${MODULE} failed:\n${resolved}")
endif()
string(REGEX MATCH "libZanfor_RizAzerIdez\\.so\\.2 => ([^ ]+)" found "${resolved}")
if(NOT found)
    message(FATAL_ERROR "${MODULE} does not resolve the library:\n${resolved}")
endif()
file(REAL_PATH "${CMAKE_MATCH_1}" library)
file(REAL_PATH "${LIBDIR}" expected_dir)
cmake_path(GET library PARENT_PATH library_dir)
if(NOT library_dir STREQUAL expected_dir)
    message(FATAL_ERROR "${MODULE} loads ${library}, not the one in ${expected_dir}")
endif()
message(STATUS "${MODULE} loads ${library}")
