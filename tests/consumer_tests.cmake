# SPDX-License-Identifier: BSD-2-Clause
# Install into a scratch prefix, then build and run a host program against
# that tree alone: once through find_package, once through pkg-config.
include(GNUInstallDirs)

set(consumer_prefix ${CMAKE_BINARY_DIR}/consumer/prefix)
set(ZANFOR_INSTALL_TEST_PREFIX ${consumer_prefix})
set(consumer_flags "")
if(ZANFOR_SANITIZE)
    # A library built with the sanitizers needs their runtime in the host.
    set(consumer_flags "-fsanitize=address,undefined")
endif()

add_test(NAME install_to_prefix
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${consumer_prefix} -DCONFIG=$<CONFIG>
        -P ${CMAKE_CURRENT_SOURCE_DIR}/consumer/install_to_prefix.cmake)
set_tests_properties(install_to_prefix PROPERTIES FIXTURES_SETUP zanfor_installed)

# The host modules this build makes, where each host looks for them.
set(installed_hosts "")
if(TARGET zanfor_vlc)
    list(APPEND installed_hosts "${CMAKE_INSTALL_LIBDIR}/vlc/plugins/video_filter/libzanfor_plugin.so")
endif()
if(TARGET zanfor_mlt)
    list(APPEND installed_hosts "${CMAKE_INSTALL_LIBDIR}/mlt-7/libmltzanfor.so"
        "${CMAKE_INSTALL_DATADIR}/mlt-7/zanfor/filter_zanfor.yml")
endif()
string(REPLACE ";" "|" installed_hosts "${installed_hosts}")

add_test(NAME installed_tree
    COMMAND ${CMAKE_COMMAND}
        -DPREFIX=${consumer_prefix} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
        "-DHOST_FILES=${installed_hosts}"
        -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
        -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBUILD_DIR=${PROJECT_BINARY_DIR}
        -DSANITIZED=${ZANFOR_SANITIZE}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/consumer/check_installed_tree.cmake)

add_test(NAME consumer_find_package
    COMMAND ${CMAKE_COMMAND} -DMODE=cmake
        -DPREFIX=${consumer_prefix} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
        -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/consumer
        -DWORK_DIR=${CMAKE_BINARY_DIR}/consumer/find_package
        -DCC=${CMAKE_C_COMPILER} -DC_FLAGS=${consumer_flags}
        -DGENERATOR=${CMAKE_GENERATOR} -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/consumer/run_consumer.cmake)

find_program(ZANFOR_PKG_CONFIG NAMES pkg-config pkgconf)
if(ZANFOR_PKG_CONFIG)
    add_test(NAME consumer_pkg_config
        COMMAND ${CMAKE_COMMAND} -DMODE=pkg-config
            -DPREFIX=${consumer_prefix} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
            -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/consumer
            -DWORK_DIR=${CMAKE_BINARY_DIR}/consumer/pkg_config
            -DCC=${CMAKE_C_COMPILER} -DC_FLAGS=${consumer_flags}
            -DPKG_CONFIG=${ZANFOR_PKG_CONFIG}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/consumer/run_consumer.cmake)
    set(consumer_tests consumer_pkg_config)
endif()
set_tests_properties(installed_tree consumer_find_package ${consumer_tests} PROPERTIES
    FIXTURES_REQUIRED zanfor_installed)
