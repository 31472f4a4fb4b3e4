// SPDX-License-Identifier: BSD-2-Clause
// Chooses the per-sample passes for the running CPU. Detection reads only
// the CPU itself, never a file or the environment, and runs on first use
// rather than at load time; a race between threads only repeats it.
#include <atomic>

#include "c/passes_c.h"
#include "kernel_table.h"

#if ZANFOR_X86_PATHS
#include "x86/passes_avx2.h"
#include "x86/passes_sse2.h"
#endif
#if ZANFOR_NEON_PATHS
#include "arm/passes_neon.h"
#endif

namespace zanfor {
namespace {

constexpr KernelTable kScalarKernels{
    "c", brightness_sum_c, dark_stats_c, dark_curve_rewrite_c, histogram_c, black_stretch_rewrite_c,
};

#if ZANFOR_X86_PATHS
constexpr KernelTable kSse2Kernels{
    "sse2", brightness_sum_sse2, dark_stats_sse2, dark_curve_rewrite_sse2, histogram_sse2, black_stretch_rewrite_sse2,
};
// Counting a histogram gains nothing from wider vectors: AVX2 keeps SSE2's.
constexpr KernelTable kAvx2Kernels{
    "avx2", brightness_sum_avx2, dark_stats_avx2, dark_curve_rewrite_avx2, histogram_sse2, black_stretch_rewrite_avx2,
};
constexpr KernelTable kAvx2PrefetchKernels{
    "avx2-prefetch-nta",       brightness_sum_avx2_prefetch, dark_stats_avx2, dark_curve_rewrite_avx2_prefetch,
    histogram_sse2,            black_stretch_rewrite_avx2_prefetch,
};
constexpr KernelTable kAvx2NoSkipKernels{
    "avx2-lift-always", brightness_sum_avx2, dark_stats_avx2, dark_curve_rewrite_avx2, histogram_sse2,
    black_stretch_rewrite_avx2_no_skip,
};
constexpr KernelTable kAvx2MapKernels{
    "avx2-map-shuffles", brightness_sum_avx2, dark_stats_avx2, dark_curve_rewrite_avx2, histogram_sse2,
    black_stretch_rewrite_avx2_map,
};
#endif

#if ZANFOR_NEON_PATHS
constexpr KernelTable kNeonKernels{
    "neon", brightness_sum_neon, dark_stats_neon, dark_curve_rewrite_neon, histogram_neon, black_stretch_rewrite_neon,
};
#endif

constexpr KernelPath kPaths[] = {
    {&kScalarKernels, 0},
#if ZANFOR_X86_PATHS
    {&kSse2Kernels, kCpuSse2},
    {&kAvx2Kernels, kCpuSse2 | kCpuAvx2},
#endif
#if ZANFOR_NEON_PATHS
    {&kNeonKernels, kCpuNeon},
#endif
};

#if ZANFOR_X86_PATHS
constexpr KernelPath kVariants[] = {
    {&kAvx2PrefetchKernels, kCpuSse2 | kCpuAvx2},
    {&kAvx2NoSkipKernels, kCpuSse2 | kCpuAvx2},
    {&kAvx2MapKernels, kCpuSse2 | kCpuAvx2},
};
#endif

}  // namespace

const KernelTable& scalar_kernels() { return kScalarKernels; }

// A ladder: each rung needs the features of the one below it.
const KernelTable& kernels_for([[maybe_unused]] uint32_t features) {
#if ZANFOR_X86_PATHS
    if (!(features & kCpuSse2)) return kScalarKernels;
    if (!(features & kCpuAvx2)) return kSse2Kernels;
    return kAvx2Kernels;
#elif ZANFOR_NEON_PATHS
    if (!(features & kCpuNeon)) return kScalarKernels;
    return kNeonKernels;
#else
    return kScalarKernels;
#endif
}

#if !ZANFOR_X86_PATHS && !ZANFOR_NEON_PATHS
uint32_t detect_cpu_features() { return 0; }
#endif

const KernelTable& active_kernels() {
    // 0 means not yet detected; a detected set always has this bit.
    constexpr uint32_t kDetected = 1u << 31;
    static constinit std::atomic<uint32_t> cached{0};
    uint32_t features = cached.load(std::memory_order_relaxed);
    if (features == 0) {
        features = detect_cpu_features() | kDetected;
        cached.store(features, std::memory_order_relaxed);
    }
    return kernels_for(features & ~kDetected);
}

std::span<const KernelPath> compiled_kernel_paths() { return kPaths; }

std::span<const KernelPath> kernel_variants() {
#if ZANFOR_X86_PATHS
    return kVariants;
#else
    return {};
#endif
}

}  // namespace zanfor
