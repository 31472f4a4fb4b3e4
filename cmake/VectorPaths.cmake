# SPDX-License-Identifier: BSD-2-Clause
# The vector paths this build holds and each instruction set's flags, in one
# place for every folder that builds per-instruction-set files: the kernels
# (src/), the stream layer's frame passes (stream/) and the benchmarks' own
# forms (bench/). Each such file is built with its set's flags only, so the
# rest stays baseline.
#
# ZANFOR_TARGET_X86, ZANFOR_TARGET_AARCH64: the target architecture.
# ZANFOR_X86_PATHS, ZANFOR_AVX512_PATHS, ZANFOR_NEON_PATHS: 1 when the build
# holds those paths, else 0.
# ZANFOR_AVX2_FLAGS, ZANFOR_AVX512_FLAGS: the compile options of those files.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#if !defined(__x86_64__) && !defined(__i386__) && !defined(_M_X64) && !defined(_M_IX86)
#error not x86
#endif
int main() { return 0; }" ZANFOR_TARGET_X86)
check_cxx_source_compiles("
#if !defined(__aarch64__) && !defined(_M_ARM64)
#error not AArch64
#endif
int main() { return 0; }" ZANFOR_TARGET_AARCH64)

set(ZANFOR_X86_PATHS 0)
set(ZANFOR_AVX512_PATHS 0)
set(ZANFOR_NEON_PATHS 0)
set(ZANFOR_AVX2_FLAGS "")
set(ZANFOR_AVX512_FLAGS "")
if(ZANFOR_TARGET_X86)
    set(ZANFOR_X86_PATHS 1)
    if(MSVC)
        set(ZANFOR_AVX2_FLAGS /arch:AVX2)
        set(ZANFOR_AVX512_FLAGS /arch:AVX512)
    else()
        set(ZANFOR_AVX2_FLAGS -mavx2)
        set(ZANFOR_AVX512_FLAGS -mavx2 -mavx512f -mavx512bw -mavx512vl -mavx512vbmi)
        if(MINGW)
            # GCC does not align the Windows stack to 32 or 64 bytes for
            # spilled vector registers; let the assembler use unaligned moves.
            list(APPEND ZANFOR_AVX2_FLAGS -Wa,-muse-unaligned-vector-move)
            list(APPEND ZANFOR_AVX512_FLAGS -Wa,-muse-unaligned-vector-move)
        endif()
        # 32-bit x86 gets -msse2 for the whole project (CompilerFlags.cmake).
    endif()
    # AVX-512 on 64-bit x86 only: its masks of 64 bytes live in 64-bit registers.
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(ZANFOR_AVX512_PATHS 1)
    endif()
elseif(ZANFOR_TARGET_AARCH64)
    set(ZANFOR_NEON_PATHS 1)
endif()
