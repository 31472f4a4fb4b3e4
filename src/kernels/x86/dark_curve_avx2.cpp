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
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_set1_epi8(static_cast<char>(kFirstNonBlack));
    const __m256i hi = _mm256_set1_epi8(static_cast<char>(threshold));
    const bool wide = is_wide(plane.width);
    const uint32_t step = wide ? kSparseStep : 1;
    const __m256i columns = wide ? _mm256_set1_epi32(0xFF) : _mm256_set1_epi8(-1);
    const uint32_t end32 = plane.width & ~31u;

    __m256i count = zero, sum = zero;
    DarkSampleStats stats{0, 0};
    for (uint32_t y = 0; y < plane.height; y += step) {
        const uint8_t* row = plane.row(y);
        // At most 60 steps per row, so the byte counters cannot wrap.
        __m256i row_count = zero;
        for (uint32_t x = 0; x < end32; x += 32) {
            const __m256i p = load(row + x);
            const __m256i counted = _mm256_and_si256(in_range(p, lo, hi), columns);
            row_count = _mm256_sub_epi8(row_count, counted);
            sum = _mm256_add_epi64(sum, _mm256_sad_epu8(_mm256_and_si256(p, counted), zero));
        }
        count = _mm256_add_epi64(count, _mm256_sad_epu8(row_count, zero));
        add_dark_samples(row, end32, plane.width, step, threshold, stats);
    }
    stats.count += add_lanes(count);
    stats.sum += add_lanes(sum);
    return stats;
}

void dark_curve_rewrite_avx2(Plane plane, uint8_t threshold, int16_t gain) {
    dark_curve_rewrite<false, GateBranches::kNone>(plane, threshold, gain);
}

}  // namespace zanfor
