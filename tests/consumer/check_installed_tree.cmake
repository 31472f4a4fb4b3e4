# SPDX-License-Identifier: BSD-2-Clause
# Checks the installed tree: the library and the stream library with their
# SONAME link chains, their headers, and package files that name no
# internal target (zanfor_kernels, zanfor_flags, ...) nor any absolute path
# of the source or build tree, so the tree works from wherever it lies; and
# no installed file at all that holds a path of the source or build tree.
# (Each host module's tests check its own installed files.)
#
#   cmake -DPREFIX=<prefix> -DLIBDIR=<libdir> -DINCLUDEDIR=<includedir>
#         -DSOURCE_DIR=<src> -DBUILD_DIR=<build> -P check_installed_tree.cmake
cmake_minimum_required(VERSION 3.25)

set(lib "${PREFIX}/${LIBDIR}")
set(package_files
    "${lib}/cmake/ZanforRizAzerIdez/ZanforRizAzerIdezConfig.cmake"
    "${lib}/cmake/ZanforRizAzerIdez/ZanforRizAzerIdezConfigVersion.cmake"
    "${lib}/cmake/ZanforRizAzerIdez/ZanforRizAzerIdezTargets.cmake"
    "${lib}/cmake/ZanforRizAzerIdez/ZanforRizAzerIdezStreamTargets.cmake"
    "${lib}/pkgconfig/zanfor-rizazeridez.pc"
    "${lib}/pkgconfig/zanfor-stream.pc")
file(GLOB target_files "${lib}/cmake/ZanforRizAzerIdez/ZanforRizAzerIdez*Targets-*.cmake")
foreach(file IN LISTS package_files ITEMS
        "${PREFIX}/${INCLUDEDIR}/zanfor_rizazeridez.h"
        "${PREFIX}/${INCLUDEDIR}/zanfor_stream.h"
        "${lib}/libZanfor_RizAzerIdez.so.2.0.0"
        "${lib}/libzanfor_stream.so.1.0.0")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
if(NOT target_files)
    message(FATAL_ERROR "no per-configuration targets file installed")
endif()

# The development link names the SONAME file, which names the real file.
foreach(pair "libZanfor_RizAzerIdez.so;libZanfor_RizAzerIdez.so.2"
              "libZanfor_RizAzerIdez.so.2;libZanfor_RizAzerIdez.so.2.0.0"
              "libzanfor_stream.so;libzanfor_stream.so.1"
              "libzanfor_stream.so.1;libzanfor_stream.so.1.0.0")
    list(GET pair 0 link)
    list(GET pair 1 target)
    file(READ_SYMLINK "${lib}/${link}" points_to)
    if(NOT points_to STREQUAL target)
        message(FATAL_ERROR "${link} points to '${points_to}', not ${target}")
    endif()
endforeach()

foreach(file IN LISTS package_files target_files)
    file(READ "${file}" text)
    foreach(word zanfor_kernels zanfor_flags zanfor_stream_objects zanfor_analysis "${SOURCE_DIR}" "${BUILD_DIR}")
        string(FIND "${text}" "${word}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "${file} mentions ${word}")
        endif()
    endforeach()
endforeach()
# Reproducible builds: no installed file, binaries included, holds a path of
# the source or build tree (through __FILE__ or debug information). Builds
# with the sanitizers (SANITIZED) are left out: their runtime's source
# locations keep the full paths, and they are not builds to install.
find_program(STRINGS NAMES strings REQUIRED)
set(installed_files "")
if(NOT SANITIZED)
    file(GLOB_RECURSE installed_files LIST_DIRECTORIES false "${PREFIX}/*")
endif()
foreach(file IN LISTS installed_files)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    execute_process(COMMAND ${STRINGS} -a "${file}" OUTPUT_VARIABLE text RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "strings failed on ${file}")
    endif()
    foreach(tree "${SOURCE_DIR}" "${BUILD_DIR}")
        string(FIND "${text}" "${tree}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "${file} holds the path ${tree}")
        endif()
    endforeach()
endforeach()
message(STATUS "installed tree under ${PREFIX} checked")
