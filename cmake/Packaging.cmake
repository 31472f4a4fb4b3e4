# SPDX-License-Identifier: BSD-2-Clause
# Install rules: the shared library, its header, a CMake package and a
# pkg-config file, all under GNUInstallDirs locations; the stream library
# (libzanfor_stream) the same way, as the package's component "stream" and
# the pkg-config module zanfor-stream.
#
# The internal libraries (zanfor_kernels, the stream's objects, zanfor_flags)
# are linked privately into the shared libraries, so nothing installed
# refers to them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZANFOR_PACKAGE_NAME ZanforRizAzerIdez)
set(ZANFOR_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/${ZANFOR_PACKAGE_NAME}"
    CACHE STRING "Where the CMake package files go, relative to the prefix")
mark_as_advanced(ZANFOR_CMAKE_PACKAGE_DIR)

set_target_properties(Zanfor_RizAzerIdez PROPERTIES EXPORT_NAME RizAzerIdez)

install(TARGETS Zanfor_RizAzerIdez
    EXPORT ZanforRizAzerIdezTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/zanfor_rizazeridez.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)

install(TARGETS zanfor_stream
    EXPORT ZanforRizAzerIdezStreamTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/stream/zanfor_stream.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
install(EXPORT ZanforRizAzerIdezStreamTargets
    NAMESPACE Zanfor::
    DESTINATION ${ZANFOR_CMAKE_PACKAGE_DIR}
    COMPONENT Development)

install(EXPORT ZanforRizAzerIdezTargets
    NAMESPACE Zanfor::
    DESTINATION ${ZANFOR_CMAKE_PACKAGE_DIR}
    COMPONENT Development)
configure_package_config_file(
    ${CMAKE_CURRENT_LIST_DIR}/ZanforRizAzerIdezConfig.cmake.in
    ${PROJECT_BINARY_DIR}/${ZANFOR_PACKAGE_NAME}Config.cmake
    INSTALL_DESTINATION ${ZANFOR_CMAKE_PACKAGE_DIR})
# The major version counts ABI breaks and is the SOVERSION, so a consumer
# built against 2.x runs with any later 2.y and with no 3.x.
write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/${ZANFOR_PACKAGE_NAME}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/${ZANFOR_PACKAGE_NAME}Config.cmake
    ${PROJECT_BINARY_DIR}/${ZANFOR_PACKAGE_NAME}ConfigVersion.cmake
    DESTINATION ${ZANFOR_CMAKE_PACKAGE_DIR}
    COMPONENT Development)

# The .pc file finds its prefix from its own folder (${pcfiledir}), so the
# installed tree can be moved or installed under any --prefix. An absolute
# libdir or includedir is written as it is.
set(pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(ZANFOR_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH pc_up "/root/${pc_dir}" "/root")
    string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
    set(ZANFOR_PC_PREFIX "\${pcfiledir}/${pc_up}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
        set(ZANFOR_PC_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
        set(ZANFOR_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/zanfor-rizazeridez.pc.in
    ${PROJECT_BINARY_DIR}/zanfor-rizazeridez.pc @ONLY)
get_target_property(ZANFOR_STREAM_VERSION zanfor_stream VERSION)
configure_file(${CMAKE_CURRENT_LIST_DIR}/zanfor-stream.pc.in
    ${PROJECT_BINARY_DIR}/zanfor-stream.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zanfor-rizazeridez.pc ${PROJECT_BINARY_DIR}/zanfor-stream.pc
    DESTINATION ${pc_dir} COMPONENT Development)
