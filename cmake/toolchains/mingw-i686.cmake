# SPDX-License-Identifier: BSD-2-Clause
# Windows on 32-bit x86 (i686) with MinGW-w64.
set(zanfor_mingw_processor i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
