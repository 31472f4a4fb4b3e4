// SPDX-License-Identifier: BSD-2-Clause
// One table of per-sample passes per instruction set. The parameter
// computations are shared; only these loops differ between paths, and every
// path must give the bytes of the scalar one.
#pragma once

#include <cstdint>
#include <span>

#include "black_level_search.h"
#include "plane.h"

namespace zanfor {

struct DarkSampleStats {
    uint32_t count;  // samples p with 19 <= p <= t
    uint32_t sum;    // their sum
};

struct KernelTable {
    const char* name;

    // Mode 1. Sum of the brightness grid: every sample of a narrow plane, the
    // 48-block grid of a wide one.
    uint32_t (*brightness_sum)(Plane plane);
    // Count and sum of samples 19..t: every sample, or the every-fourth grid.
    DarkSampleStats (*dark_stats)(Plane plane, uint8_t threshold);
    // Rewrites the groups of 8 that hold a sample with p/2 < t/2.
    void (*dark_curve_rewrite)(Plane plane, uint8_t threshold, int16_t gain);

    // Mode 2. D and d of the grid: by histogram or by counting passes.
    BlackLevelCounts (*black_level_search)(Plane plane);
    // Stretches above the black level and lifts the shadows, group by group.
    void (*black_stretch_rewrite)(Plane plane, uint8_t black_level, uint16_t gain);
};

// Instruction sets a path may need, as detected on the running CPU (and
// usable: the operating system saves the registers they use).
enum CpuFeature : uint32_t {
    kCpuSse2 = 1u << 0,
    kCpuAvx2 = 1u << 1,
    kCpuNeon = 1u << 2,
    kCpuAvx512 = 1u << 3,      // AVX-512 F, BW and VL together
    kCpuAvx512Vbmi = 1u << 4,  // AVX-512 VBMI: byte permutes over 128 bytes
};

// What each path needs of the CPU; the library's passes and the stream
// layer's of the same name run on the same features.
inline constexpr uint32_t kSse2Path = kCpuSse2;
inline constexpr uint32_t kAvx2Path = kCpuSse2 | kCpuAvx2;
inline constexpr uint32_t kAvx512Path = kCpuSse2 | kCpuAvx2 | kCpuAvx512 | kCpuAvx512Vbmi;
inline constexpr uint32_t kNeonPath = kCpuNeon;

// The last of an ordered list of paths (each with the features it
// `required`, the first needing none) whose features are all in `features`.
template <typename Path>
constexpr const Path& last_runnable(std::span<const Path> paths, uint32_t features) {
    const Path* chosen = &paths.front();
    for (const Path& path : paths)
        if ((path.required & features) == path.required) chosen = &path;
    return *chosen;
}

// detect_cpu_features(), detected on first use and kept.
uint32_t cached_cpu_features();

// The portable reference; always compiled, the oracle for every other path.
const KernelTable& scalar_kernels();

// The last path of compiled_kernel_paths() whose every instruction set is in
// features. A pure function: the same features always give the same table.
const KernelTable& kernels_for(uint32_t features);

// Features of the running CPU, as far as this build has paths for them.
uint32_t detect_cpu_features();

// kernels_for(detect_cpu_features()), detected once and cached.
const KernelTable& active_kernels();

// One table this build holds and the features the CPU needs to run it.
struct KernelPath {
    const KernelTable* kernels;
    uint32_t required;
};

// Every table compiled into this build, in order of preference: the scalar
// one first, each later one chosen over those before it when the CPU can
// run it. Tests and benchmarks run each path directly.
std::span<const KernelPath> compiled_kernel_paths();

}  // namespace zanfor
