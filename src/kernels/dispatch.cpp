// SPDX-License-Identifier: BSD-2-Clause
// Chooses the per-sample passes for the running CPU from one table. The
// table lists every path of this build in order of preference, and the
// choice is the last one the CPU can run, so the list and the choice cannot
// disagree. Detection reads only the CPU itself, never a file or the
// environment, and runs on first use rather than at load time; a race
// between threads only repeats it.
#include <atomic>

#include "c/passes_c.h"
#include "kernel_table.h"

#if ZANFOR_X86_PATHS
#include "x86/passes_avx2.h"
#include "x86/passes_sse2.h"
#endif
#if ZANFOR_AVX512_PATHS
#include "x86/passes_avx512.h"
#endif
#if ZANFOR_NEON_PATHS
#include "arm/passes_neon.h"
#endif

namespace zanfor {
namespace {

constexpr KernelTable kScalarKernels{
    "c", brightness_sum_c, dark_stats_c, dark_curve_rewrite_c, black_level_search_c, black_stretch_rewrite_c,
};

#if ZANFOR_X86_PATHS
constexpr KernelTable kSse2Kernels{
    "sse2",       brightness_sum_sse2,       dark_stats_sse2, dark_curve_rewrite_sse2, black_level_search_sse2,
    black_stretch_rewrite_sse2,
};
constexpr KernelTable kAvx2Kernels{
    "avx2",       brightness_sum_avx2,       dark_stats_avx2, dark_curve_rewrite_avx2, black_level_search_avx2,
    black_stretch_rewrite_avx2,
};
#endif

#if ZANFOR_AVX512_PATHS
constexpr KernelTable kAvx512Kernels{
    "avx512",       brightness_sum_avx512, dark_stats_avx512, dark_curve_rewrite_avx512,
    black_level_search_avx512, black_stretch_rewrite_avx512,
};
#endif

#if ZANFOR_NEON_PATHS
constexpr KernelTable kNeonKernels{
    "neon",       brightness_sum_neon,       dark_stats_neon, dark_curve_rewrite_neon, black_level_search_neon,
    black_stretch_rewrite_neon,
};
#endif

constexpr KernelPath kPaths[] = {
    {&kScalarKernels, 0},
#if ZANFOR_X86_PATHS
    {&kSse2Kernels, kSse2Path},
    {&kAvx2Kernels, kAvx2Path},
#endif
#if ZANFOR_AVX512_PATHS
    {&kAvx512Kernels, kAvx512Path},
#endif
#if ZANFOR_NEON_PATHS
    {&kNeonKernels, kNeonPath},
#endif
};

}  // namespace

const KernelTable& scalar_kernels() { return kScalarKernels; }

const KernelTable& kernels_for(uint32_t features) {
    return *last_runnable(std::span<const KernelPath>(kPaths), features).kernels;
}

#if !ZANFOR_X86_PATHS && !ZANFOR_NEON_PATHS
uint32_t detect_cpu_features() { return 0; }
#endif

uint32_t cached_cpu_features() {
    // 0 means not yet detected; a detected set always has this bit.
    constexpr uint32_t kDetected = 1u << 31;
    static constinit std::atomic<uint32_t> cached{0};
    uint32_t features = cached.load(std::memory_order_relaxed);
    if (features == 0) {
        features = detect_cpu_features() | kDetected;
        cached.store(features, std::memory_order_relaxed);
    }
    return features & ~kDetected;
}

const KernelTable& active_kernels() { return kernels_for(cached_cpu_features()); }

std::span<const KernelPath> compiled_kernel_paths() { return kPaths; }

}  // namespace zanfor
