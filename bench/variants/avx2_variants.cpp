// SPDX-License-Identifier: BSD-2-Clause
// The AVX2 alternatives: mode 1's rewrite with branches on the gate, a
// non-temporal prefetch ahead of every step, mode 2's lift without the
// skip, and mode 2's whole map as sixteen shuffles.
#include <immintrin.h>

#include "black_stretch.h"
#include "kernel_variants.h"
#include "x86/black_stretch_steps_avx2.h"
#include "x86/dark_curve_steps_avx2.h"
#include "x86/passes_avx2.h"
#include "x86/passes_sse2.h"

namespace bench {
namespace {

using zanfor::Plane;

uint32_t brightness_sum_prefetch(Plane plane) { return zanfor::brightness_sum<true>(plane); }

template <bool kPrefetch, zanfor::GateBranches kBranches>
void dark_curve_rewrite(Plane plane, uint8_t threshold, int16_t gain) {
    zanfor::dark_curve_rewrite<kPrefetch, kBranches>(plane, threshold, gain);
}

template <bool kPrefetch, bool kSkip, typename Rows = zanfor::LiftDifferenceRows>
void black_stretch_rewrite(Plane plane, uint8_t black_level, uint16_t gain) {
    const __m256i level = _mm256_set1_epi8(static_cast<char>(black_level));
    const __m256i g = _mm256_set1_epi16(static_cast<short>(2 * gain));
    const Rows rows;
    zanfor::rewrite_rows_avx2<kPrefetch>(plane,
                                         [&](__m256i p) { return zanfor::stretch_and_lift<kSkip>(p, level, g, rows); });
}

void black_stretch_rewrite_map(Plane plane, uint8_t black_level, uint16_t gain) {
    alignas(16) uint8_t map[256];
    zanfor::black_stretch_map(black_level, gain, map);
    __m256i rows[16];
    for (unsigned k = 0; k < 16; ++k) rows[k] = zanfor::broadcast_row(map + 16 * k);
    zanfor::rewrite_rows_avx2<false>(plane, [&](__m256i p) {
        __m256i r = _mm256_shuffle_epi8(rows[0], zanfor::row_index(p, 0));
        for (unsigned k = 1; k < 16; ++k) r = _mm256_or_si256(r, _mm256_shuffle_epi8(rows[k], zanfor::row_index(p, k)));
        return r;
    });
}

using zanfor::GateBranches;

constexpr zanfor::KernelTable kPrefetch{
    "avx2-prefetch-nta",         brightness_sum_prefetch, zanfor::dark_stats_avx2,
    dark_curve_rewrite<true, GateBranches::kNone>,
    zanfor::black_level_search_avx2,      black_stretch_rewrite<true, true>,
};
constexpr zanfor::KernelTable kLiftAlways{
    "avx2-lift-always",     zanfor::brightness_sum_avx2, zanfor::dark_stats_avx2, zanfor::dark_curve_rewrite_avx2,
    zanfor::black_level_search_avx2, black_stretch_rewrite<false, false>,
};
constexpr zanfor::KernelTable kMapShuffles{
    "avx2-map-shuffles",    zanfor::brightness_sum_avx2, zanfor::dark_stats_avx2, zanfor::dark_curve_rewrite_avx2,
    zanfor::black_level_search_avx2, black_stretch_rewrite_map,
};

// Mode 1's rewrite with branches on the gate: skipping steps whose groups
// are all shut, and also storing all-open steps unmasked (the earlier form).
constexpr zanfor::KernelTable kSkipShut{
    "avx2-skip-shut",          zanfor::brightness_sum_avx2, zanfor::dark_stats_avx2,
    dark_curve_rewrite<false, GateBranches::kSkipShut>, zanfor::black_level_search_avx2,
    zanfor::black_stretch_rewrite_avx2,
};
constexpr zanfor::KernelTable kThreeWay{
    "avx2-three-way",          zanfor::brightness_sum_avx2, zanfor::dark_stats_avx2,
    dark_curve_rewrite<false, GateBranches::kThreeWay>, zanfor::black_level_search_avx2,
    zanfor::black_stretch_rewrite_avx2,
};

// Mode 2's lift as five rows of the lift itself, two operations per row
// for the index (the earlier form).
constexpr zanfor::KernelTable kLiftRows{
    "avx2-lift-rows",       zanfor::brightness_sum_avx2, zanfor::dark_stats_avx2, zanfor::dark_curve_rewrite_avx2,
    zanfor::black_level_search_avx2, black_stretch_rewrite<false, true, zanfor::LiftRows>,
};

constexpr zanfor::KernelPath kVariants[] = {
    {&kLiftRows, zanfor::kCpuSse2 | zanfor::kCpuAvx2},
    {&kSkipShut, zanfor::kCpuSse2 | zanfor::kCpuAvx2},
    {&kThreeWay, zanfor::kCpuSse2 | zanfor::kCpuAvx2},
    {&kPrefetch, zanfor::kCpuSse2 | zanfor::kCpuAvx2},
    {&kLiftAlways, zanfor::kCpuSse2 | zanfor::kCpuAvx2},
    {&kMapShuffles, zanfor::kCpuSse2 | zanfor::kCpuAvx2},
};

}  // namespace

std::span<const zanfor::KernelPath> kernel_variants() { return kVariants; }

}  // namespace bench
