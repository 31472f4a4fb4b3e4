// SPDX-License-Identifier: BSD-2-Clause
// Mode 1's passes with SSE2. Statistics: byte sums by psadbw, eight lanes at
// a time. Rewrite: the curve in 16-bit lanes, written back only for groups
// of 8 that the gate opens.
#include <emmintrin.h>

#include "../dark_curve.h"
#include "../dark_sample_tail.h"
#include "passes_sse2.h"

namespace zanfor {
namespace {

// Low 32 bits of both 64-bit lanes added; every sum here fits 32 bits.
uint32_t add_lanes(__m128i v) {
    return static_cast<uint32_t>(_mm_cvtsi128_si32(v)) +
           static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(v, v)));
}

// Bytes 0, 4, 8 and 12 of a step: the every-fourth-column grid.
__m128i grid_mask() { return _mm_set1_epi32(0xFF); }

// Sum of row[x] for x = 0, step, 2 * step, ... below end; end is a multiple
// of 16 already summed by the vector loop, so only scalar tails come here.
uint32_t tail_sum(const uint8_t* row, uint32_t from, uint32_t end, uint32_t step) {
    uint32_t sum = 0;
    for (uint32_t x = from; x < end; x += step) sum += row[x];
    return sum;
}

// 1 where lo <= p <= hi, else 0, for each byte.
__m128i in_range(__m128i p, __m128i lo, __m128i hi) {
    return _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(p, lo), p), _mm_cmpeq_epi8(_mm_min_epu8(p, hi), p));
}

__m128i curve(__m128i p, __m128i threshold, __m128i gain) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_subs_epu8(threshold, p);
    const __m128i x_lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(p, zero));
    const __m128i x_hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(p, zero));
    // The high half of the signed product is floor(x * gain / 65536).
    const __m128i delta = _mm_packs_epi16(_mm_mulhi_epi16(x_lo, gain), _mm_mulhi_epi16(x_hi, gain));
    return _mm_sub_epi8(p, delta);
}

}  // namespace

uint32_t brightness_sum_sse2(Plane plane) {
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    if (!is_wide(plane.width)) {
        uint32_t sum = 0;
        const uint32_t vector_end = plane.width & ~15u;
        for (uint32_t y = 0; y < plane.height; ++y) {
            const uint8_t* row = plane.row(y);
            for (uint32_t x = 0; x < vector_end; x += 16)
                acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), zero));
            sum += tail_sum(row, vector_end, plane.width, 1);
        }
        return sum + add_lanes(acc);
    }
    // Blocks of 48 are whole steps of 16, so the grid needs no tail.
    const __m128i mask = grid_mask();
    const uint32_t rows = brightness_grid_rows(plane.height);
    const uint32_t columns = brightness_grid_columns(plane.width);
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row = plane.row(r * kSparseStep);
        for (uint32_t x = 0; x < columns; x += 16) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_and_si128(p, mask), zero));
        }
    }
    return add_lanes(acc);
}

DarkSampleStats dark_stats_sse2(Plane plane, uint8_t threshold) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_set1_epi8(static_cast<char>(kFirstNonBlack));
    const __m128i hi = _mm_set1_epi8(static_cast<char>(threshold));
    const bool wide = is_wide(plane.width);
    const uint32_t step = wide ? kSparseStep : 1;
    const __m128i columns = wide ? grid_mask() : _mm_set1_epi8(-1);
    const uint32_t vector_end = plane.width & ~15u;

    __m128i count = zero, sum = zero;
    DarkSampleStats stats{0, 0};
    for (uint32_t y = 0; y < plane.height; y += step) {
        const uint8_t* row = plane.row(y);
        // At most 120 steps per row, so the byte counters cannot wrap.
        __m128i row_count = zero;
        for (uint32_t x = 0; x < vector_end; x += 16) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i counted = _mm_and_si128(in_range(p, lo, hi), columns);
            row_count = _mm_sub_epi8(row_count, counted);
            sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_and_si128(p, counted), zero));
        }
        count = _mm_add_epi64(count, _mm_sad_epu8(row_count, zero));
        add_dark_samples(row, vector_end, plane.width, step, threshold, stats);
    }
    stats.count += add_lanes(count);
    stats.sum += add_lanes(sum);
    return stats;
}

void dark_curve_rewrite_sse2(Plane plane, uint8_t threshold, int16_t gain) {
    // A group opens when one of its samples p has p/2 < t/2, i.e. p < (t & ~1).
    const uint8_t gate = threshold & 0xFE;
    if (gate == 0) return;
    const __m128i gate_v = _mm_set1_epi8(static_cast<char>(gate));
    const __m128i t = _mm_set1_epi8(static_cast<char>(threshold));
    const __m128i g = _mm_set1_epi16(gain);
    const __m128i zero = _mm_setzero_si128();
    const uint32_t groups = rewrite_groups(plane.width);
    const uint32_t pair_end = (groups & ~1u) * kGroup;

    for (uint32_t y = 0; y < plane.height; ++y) {
        uint8_t* row = plane.row(y);
        for (uint32_t x = 0; x < pair_end; x += 16) {
            auto* at = reinterpret_cast<__m128i*>(row + x);
            const __m128i p = _mm_loadu_si128(at);
            // Bit set for each sample that keeps its group shut.
            const int shut = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(gate_v, p), zero));
            if (shut == 0xFFFF) continue;
            const __m128i r = curve(p, t, g);
            if ((shut & 0xFF) != 0xFF && (shut >> 8) != 0xFF) {
                _mm_storeu_si128(at, r);
            } else if ((shut & 0xFF) != 0xFF) {
                _mm_storel_epi64(at, r);
            } else {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x + 8), _mm_unpackhi_epi64(r, r));
            }
        }
        if (pair_end != groups * kGroup) {
            auto* at = reinterpret_cast<__m128i*>(row + pair_end);
            const __m128i p = _mm_loadl_epi64(at);
            const int shut = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(gate_v, p), zero)) & 0xFF;
            if (shut != 0xFF) _mm_storel_epi64(at, curve(p, t, g));
        }
    }
}

}  // namespace zanfor
