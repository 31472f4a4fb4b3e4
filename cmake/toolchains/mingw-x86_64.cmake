# SPDX-License-Identifier: BSD-2-Clause
# Windows on x86_64 with MinGW-w64.
set(zanfor_mingw_processor x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
