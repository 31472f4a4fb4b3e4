# SPDX-License-Identifier: BSD-2-Clause
# The installed tree (cmake/InstalledTreeTests.cmake installs it): its
# files, and host programs built and run against that tree alone, once
# through find_package and once through pkg-config, each calling the main
# library and the stream library.
set(consumer_flags "")
if(ZANFOR_SANITIZE)
    # A library built with the sanitizers needs their runtime in the host.
    set(consumer_flags "-fsanitize=address,undefined")
endif()

# Each host module's folder checks its own installed files.
add_test(NAME installed_tree
    COMMAND ${CMAKE_COMMAND}
        -DPREFIX=${ZANFOR_INSTALL_TEST_PREFIX} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
        -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
        -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBUILD_DIR=${PROJECT_BINARY_DIR}
        -DSANITIZED=${ZANFOR_SANITIZE}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/consumer/check_installed_tree.cmake)
set_tests_properties(installed_tree PROPERTIES FIXTURES_REQUIRED zanfor_installed LABELS installed)

zanfor_add_installed_test(consumer_find_package
    COMMAND ${CMAKE_COMMAND} -DMODE=cmake
        -DPREFIX=<prefix> -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
        -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/consumer
        -DWORK_DIR=<prefix>-consumer/find_package
        -DCC=${CMAKE_C_COMPILER} -DC_FLAGS=${consumer_flags}
        -DGENERATOR=${CMAKE_GENERATOR} -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/consumer/run_consumer.cmake)

find_program(ZANFOR_PKG_CONFIG NAMES pkg-config pkgconf)
if(ZANFOR_PKG_CONFIG)
    zanfor_add_installed_test(consumer_pkg_config
        COMMAND ${CMAKE_COMMAND} -DMODE=pkg-config
            -DPREFIX=<prefix> -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
            -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/consumer
            -DWORK_DIR=<prefix>-consumer/pkg_config
            -DCC=${CMAKE_C_COMPILER} -DC_FLAGS=${consumer_flags}
            -DPKG_CONFIG=${ZANFOR_PKG_CONFIG}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/consumer/run_consumer.cmake)
endif()
