// SPDX-License-Identifier: BSD-2-Clause
// x86 feature detection. AVX2 counts only when the CPU has it and the
// operating system saves the full YMM registers on a context switch
// (OSXSAVE set and XCR0 bits 1 and 2); otherwise AVX2 code would lose the
// upper halves of its registers.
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
    if ((extended_control_register0() & kSseAndYmmState) != kSseAndYmmState) return features;
    if (cpuid(7, 0).ebx & (1u << 5)) features |= kCpuAvx2;
    return features;
}

}  // namespace zanfor
