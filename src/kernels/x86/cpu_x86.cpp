// SPDX-License-Identifier: BSD-2-Clause
// x86 feature detection. An instruction set counts only when the CPU has it
// and the operating system saves its registers on a context switch: AVX2
// needs OSXSAVE and XCR0 bits 1 and 2 (SSE and YMM state), AVX-512 also bits
// 5, 6 and 7 (the opmask registers, the upper halves of ZMM0-15 and
// ZMM16-31). Otherwise the code would lose register contents.
#include "../kernel_table.h"

#if defined(_MSC_VER) && !defined(__clang__)
#include <immintrin.h>
#include <intrin.h>
#else
#include <cpuid.h>
#endif

namespace zanfor {
namespace {

struct CpuidResult {
    uint32_t eax, ebx, ecx, edx;
};

CpuidResult cpuid(uint32_t leaf, uint32_t subleaf) {
#if defined(_MSC_VER) && !defined(__clang__)
    int r[4];
    __cpuidex(r, static_cast<int>(leaf), static_cast<int>(subleaf));
    return {static_cast<uint32_t>(r[0]), static_cast<uint32_t>(r[1]), static_cast<uint32_t>(r[2]),
            static_cast<uint32_t>(r[3])};
#else
    CpuidResult r{};
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
#endif
}

uint64_t extended_control_register0() {
#if defined(_MSC_VER) && !defined(__clang__)
    return _xgetbv(0);
#else
    uint32_t low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (uint64_t{high} << 32) | low;
#endif
}

}  // namespace

uint32_t detect_cpu_features() {
    const uint32_t max_leaf = cpuid(0, 0).eax;
    if (max_leaf < 1) return 0;
    const CpuidResult leaf1 = cpuid(1, 0);
    uint32_t features = 0;
    if (leaf1.edx & (1u << 26)) features |= kCpuSse2;

    const bool osxsave = (leaf1.ecx & (1u << 27)) != 0;
    const bool avx = (leaf1.ecx & (1u << 28)) != 0;
    if (!osxsave || !avx || max_leaf < 7) return features;
    constexpr uint64_t kSseAndYmmState = 0x6;
    constexpr uint64_t kOpmaskAndZmmState = 0xE0;
    const uint64_t saved = extended_control_register0();
    if ((saved & kSseAndYmmState) != kSseAndYmmState) return features;
    const CpuidResult leaf7 = cpuid(7, 0);
    if (leaf7.ebx & (1u << 5)) features |= kCpuAvx2;

    if ((saved & kOpmaskAndZmmState) != kOpmaskAndZmmState) return features;
    constexpr uint32_t kAvx512FBwVl = (1u << 16) | (1u << 30) | (1u << 31);
    if ((leaf7.ebx & kAvx512FBwVl) == kAvx512FBwVl) features |= kCpuAvx512;
    if (leaf7.ecx & (1u << 1)) features |= kCpuAvx512Vbmi;
    return features;
}

}  // namespace zanfor
