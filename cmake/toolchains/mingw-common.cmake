# SPDX-License-Identifier: BSD-2-Clause
# Windows with MinGW-w64 (g++-mingw-w64), for the processor that the
# including toolchain file sets in zanfor_mingw_processor. The -posix
# compilers give std::thread to the tests. The runtime is linked statically, so the
# DLL and the test programs need no MinGW DLL beside them, and programs and
# DLLs share one output folder, where Windows looks for a program's DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${zanfor_mingw_processor})
set(zanfor_mingw ${zanfor_mingw_processor}-w64-mingw32)
set(CMAKE_C_COMPILER ${zanfor_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${zanfor_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${zanfor_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${zanfor_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh)
