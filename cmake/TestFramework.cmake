# SPDX-License-Identifier: BSD-2-Clause
# GoogleTest for every folder's tests (GTest::gtest, GTest::gtest_main,
# gtest_discover_tests), found once before any folder adds its tests. Cross
# builds (another architecture, Windows) build it from its sources, e.g.
# -DZANFOR_GTEST_SOURCE_DIR=/usr/src/googletest.
set(ZANFOR_GTEST_SOURCE_DIR "" CACHE PATH "Build GoogleTest from this source folder instead of an installed one")
if(ZANFOR_GTEST_SOURCE_DIR)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(${ZANFOR_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)
find_package(Threads REQUIRED)
