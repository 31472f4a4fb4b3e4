# SPDX-License-Identifier: BSD-2-Clause
# 32-bit x86 Linux with the host's GCC and the i386 C/C++ runtime
# (libc6-dev-i386, lib32stdc++-12-dev, lib32gcc-12-dev). Arithmetic in SSE2
# registers, never the x87 stack, whose wider intermediates would change the
# gain of mode 1.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# libc6-dev-i386 installs biarch headers in /usr/include, but the kernel's
# asm/ headers only exist under the 64-bit multiarch folder (the i386 ones are
# the same files); g++-multilib, which would link them, is not installed.
set(zanfor_i686_flags "-m32 -msse2 -mfpmath=sse -idirafter /usr/include/x86_64-linux-gnu")
set(CMAKE_C_FLAGS_INIT "${zanfor_i686_flags}")
set(CMAKE_CXX_FLAGS_INIT "${zanfor_i686_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
