# SPDX-License-Identifier: BSD-2-Clause
# Fails unless the DLL's export table holds exactly ContrastEnhanceInterface
# at ordinal 1 and pp_GetVersion at ordinal 2, both under undecorated names.
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<dll> -P check_dll_exports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/support/export_tables.cmake)
zanfor_dll_exports(exports ${OBJDUMP} "${LIBRARY}")
zanfor_expect_exports("${exports}" "1=ContrastEnhanceInterface;2=pp_GetVersion" "the two public functions at ordinals 1 and 2")
