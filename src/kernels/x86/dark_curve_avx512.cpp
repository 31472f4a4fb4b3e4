// SPDX-License-Identifier: BSD-2-Clause
// Mode 1's passes with AVX-512. Statistics: byte sums by vpsadbw, dark
// samples picked by a compare into a mask. Rewrite: the per-call map looked
// up with byte permutes, and a store masked per group of 8, so a group the
// gate shuts is never written, without a branch per step.
#include "immintrin_avx512.h"

#include "../dark_curve.h"
#include "../dark_sample_tail.h"
#include "passes_avx512.h"
#include "steps_avx512.h"

namespace zanfor {
namespace {

template <bool kUpperIdentity>
void rewrite_rows(Plane plane, const ByteMap512& map, uint8_t gate) {
    const __m512i gate_v = _mm512_set1_epi8(static_cast<char>(gate));
    const uint32_t samples = rewrite_groups(plane.width) * kGroup;
    for (uint32_t y = 0; y < plane.height; ++y) {
        uint8_t* row = plane.row(y);
        walk_row(samples, kGroup, [&](uint32_t x, unsigned bytes) {
            const __m512i p = load_step(row + x, bytes);
            // Nonzero bytes where p < gate; a group opens when one is.
            const __m512i below = _mm512_subs_epu8(gate_v, p);
            store_step(row + x, bytes, _mm512_test_epi64_mask(below, below), look_up<kUpperIdentity>(map, p));
        });
    }
}

}  // namespace

uint32_t brightness_sum_avx512(Plane plane) {
    const bool wide = is_wide(plane.width);
    // Narrow planes: every sample. Wide planes: every fourth sample of the
    // blocks of 48 of every fourth complete row (whole steps of 16).
    const __m512i mask = wide ? _mm512_set1_epi32(0xFF) : _mm512_set1_epi8(-1);
    const uint32_t rows = wide ? brightness_grid_rows(plane.height) : plane.height;
    const uint32_t row_step = wide ? kSparseStep : 1;
    const uint32_t end = wide ? brightness_grid_columns(plane.width) : plane.width;
    const __m512i zero = _mm512_setzero_si512();
    __m512i acc = zero;
    uint32_t sum = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row = plane.row(r * row_step);
        const uint32_t done = walk_row(end, 16, [&](uint32_t x, unsigned bytes) {
            acc = _mm512_add_epi64(acc, _mm512_sad_epu8(_mm512_and_si512(load_step(row + x, bytes), mask), zero));
        });
        for (uint32_t x = done; x < end; ++x) sum += row[x];  // narrow planes only
    }
    return sum + add_lanes(acc);
}

DarkSampleStats dark_stats_avx512(Plane plane, uint8_t threshold) {
    DarkSampleStats stats{0, 0};
    if (threshold < kFirstNonBlack) return stats;
    const bool wide = is_wide(plane.width);
    const uint32_t step = wide ? kSparseStep : 1;
    // Samples off the grid become 0, which is never counted.
    const __m512i columns = wide ? _mm512_set1_epi32(0xFF) : _mm512_set1_epi8(-1);
    const __m512i first = _mm512_set1_epi8(static_cast<char>(kFirstNonBlack));
    // 19 <= p <= t exactly when p - 19 (modulo 256) <= t - 19.
    const __m512i span = _mm512_set1_epi8(static_cast<char>(threshold - kFirstNonBlack));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi8(1);
    __m512i count = zero, sum = zero;
    for (uint32_t y = 0; y < plane.height; y += step) {
        const uint8_t* row = plane.row(y);
        // At most 33 steps per row, so the byte counters cannot wrap.
        __m512i row_count = zero;
        const uint32_t done = walk_row(plane.width, 16, [&](uint32_t x, unsigned bytes) {
            const __m512i p = _mm512_and_si512(load_step(row + x, bytes), columns);
            const __mmask64 counted = _mm512_cmple_epu8_mask(_mm512_sub_epi8(p, first), span);
            row_count = _mm512_mask_add_epi8(row_count, counted, row_count, one);
            sum = _mm512_add_epi64(sum, _mm512_sad_epu8(_mm512_maskz_mov_epi8(counted, p), zero));
        });
        count = _mm512_add_epi64(count, _mm512_sad_epu8(row_count, zero));
        add_dark_samples(row, done, plane.width, step, threshold, stats);
    }
    stats.count += add_lanes(count);
    stats.sum += add_lanes(sum);
    return stats;
}

void dark_curve_rewrite_avx512(Plane plane, uint8_t threshold, int16_t gain) {
    // A group opens when one of its samples p has p/2 < t/2, i.e. p < (t & ~1).
    const uint8_t gate = threshold & 0xFE;
    if (gate == 0) return;
    alignas(64) uint8_t map[256];
    dark_curve_map(threshold, gain, map);
    const ByteMap512 table(map);
    // Samples at or above t keep their value: for t <= 128 that is the
    // whole upper half of the map.
    if (threshold <= 128) {
        rewrite_rows<true>(plane, table, gate);
    } else {
        rewrite_rows<false>(plane, table, gate);
    }
}

}  // namespace zanfor
