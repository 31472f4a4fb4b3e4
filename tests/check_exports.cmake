# SPDX-License-Identifier: BSD-2-Clause
# Fails unless the library's dynamic symbol table defines exactly the two
# public functions.  cmake -DNM=<nm> -DLIBRARY=<file> -P check_exports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/support/export_tables.cmake)
zanfor_shared_object_exports(names ${NM} "${LIBRARY}")
list(TRANSFORM names REPLACE "@.*$" "")
zanfor_expect_exports("${names}" "ContrastEnhanceInterface;pp_GetVersion" "the two public functions")
