// SPDX-License-Identifier: BSD-2-Clause
// Mode 1's passes with AVX2: the SSE2 forms on 32 samples per step, with
// 16- and 8-sample steps for the ends of rows.
#include <immintrin.h>

#include "../dark_curve.h"
#include "../dark_sample_tail.h"
#include "dark_curve_steps_avx2.h"
#include "passes_avx2.h"

namespace zanfor {

uint32_t brightness_sum_avx2(Plane plane) { return brightness_sum<false>(plane); }

DarkSampleStats dark_stats_avx2(Plane plane, uint8_t threshold) {
    DarkSampleStats stats{0, 0};
    if (threshold < kFirstNonBlack) return stats;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i first = _mm256_set1_epi8(static_cast<char>(kFirstNonBlack));
    // 19 <= p <= t exactly when p - 19 (modulo 256) <= t - 19.
    const __m256i span = _mm256_set1_epi8(static_cast<char>(threshold - kFirstNonBlack));
    __m256i count = zero, sum = zero, row_count = zero;
    // Counts p where selected; the byte counters take one row at a time.
    auto take = [&](__m256i p, __m256i selected) {
        const __m256i q = _mm256_sub_epi8(p, first);
        const __m256i counted = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(q, span), q), selected);
        row_count = _mm256_sub_epi8(row_count, counted);
        sum = _mm256_add_epi64(sum, _mm256_sad_epu8(_mm256_and_si256(p, counted), zero));
    };
    const __m256i all = _mm256_set1_epi8(-1);
    if (!is_wide(plane.width)) {
        for (uint32_t y = 0; y < plane.height; ++y) {
            const uint8_t* row = plane.row(y);
            uint32_t x = 0;
            for (; x + 32 <= plane.width; x += 32) take(load(row + x), all);  // at most 11 steps a row
            count = _mm256_add_epi64(count, _mm256_sad_epu8(row_count, zero));
            row_count = zero;
            add_dark_samples(row, x, plane.width, 1, threshold, stats);
        }
    } else {
        const __m256i grid = _mm256_set1_epi32(0xFF);
        for (uint32_t y = 0; y < plane.height; y += kSparseStep) {
            const uint8_t* row = plane.row(y);
            uint32_t x = 0;
            // The grid samples of 128 bytes packed into one register (in
            // another order, which the sums do not mind): at most 15 steps.
            for (; x + 128 <= plane.width; x += 128) {
                const __m256i ab = _mm256_packus_epi32(_mm256_and_si256(load(row + x), grid),
                                                       _mm256_and_si256(load(row + x + 32), grid));
                const __m256i cd = _mm256_packus_epi32(_mm256_and_si256(load(row + x + 64), grid),
                                                       _mm256_and_si256(load(row + x + 96), grid));
                take(_mm256_packus_epi16(ab, cd), all);
            }
            for (; x + 32 <= plane.width; x += 32) take(load(row + x), grid);  // at most 3 more
            count = _mm256_add_epi64(count, _mm256_sad_epu8(row_count, zero));
            row_count = zero;
            add_dark_samples(row, x, plane.width, kSparseStep, threshold, stats);
        }
    }
    stats.count += add_lanes(count);
    stats.sum += add_lanes(sum);
    return stats;
}

void dark_curve_rewrite_avx2(Plane plane, uint8_t threshold, int16_t gain) {
    dark_curve_rewrite<false, GateBranches::kNone>(plane, threshold, gain);
}

}  // namespace zanfor
