// SPDX-License-Identifier: BSD-2-Clause
// The steps of mode 1's AVX2 passes on 32 samples, with 16- and 8-sample
// steps for the ends of rows. Shared by the library's passes and the forms
// the benchmarks compare them with (kPrefetch: each step first announces the
// bytes 512 ahead as non-temporal); include only from files built with AVX2.
#pragma once

#include <immintrin.h>

#include "../plane.h"

namespace zanfor {
namespace {


inline uint32_t add_lanes(__m256i v) {
    const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(s)) + static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(s, s)));
}

inline __m256i load(const uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
inline __m128i load16(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

inline __m256i in_range(__m256i p, __m256i lo, __m256i hi) {
    return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(p, lo), p), _mm256_cmpeq_epi8(_mm256_min_epu8(p, hi), p));
}

inline __m256i curve(__m256i p, __m256i threshold, __m256i gain) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i d = _mm256_subs_epu8(threshold, p);
    // Unpacking and packing both work within 128-bit halves, so the lanes
    // come back in their order.
    const __m256i x_lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(p, zero));
    const __m256i x_hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(p, zero));
    const __m256i delta = _mm256_packs_epi16(_mm256_mulhi_epi16(x_lo, gain), _mm256_mulhi_epi16(x_hi, gain));
    return _mm256_sub_epi8(p, delta);
}

// The same on 16 samples (the low half of a 32-sample step).
inline __m128i curve(__m128i p, __m256i threshold, __m256i gain) {
    return _mm256_castsi256_si128(curve(_mm256_castsi128_si256(p), threshold, gain));
}

template <bool kPrefetch>
uint32_t brightness_sum(Plane plane) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i acc = zero;
    const bool wide = is_wide(plane.width);
    // Narrow planes: every sample. Wide planes: every fourth sample of the
    // blocks of 48 of every fourth complete row.
    const __m256i mask = wide ? _mm256_set1_epi32(0xFF) : _mm256_set1_epi8(-1);
    const uint32_t rows = wide ? brightness_grid_rows(plane.height) : plane.height;
    const uint32_t row_step = wide ? kSparseStep : 1;
    const uint32_t end = wide ? brightness_grid_columns(plane.width) : plane.width;
    const uint32_t end32 = end & ~31u, end16 = end & ~15u;
    uint32_t sum = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row = plane.row(r * row_step);
        uint32_t x = 0;
        for (; x < end32; x += 32) {
            if constexpr (kPrefetch) _mm_prefetch(reinterpret_cast<const char*>(row + x + 512), _MM_HINT_NTA);
            acc = _mm256_add_epi64(acc, _mm256_sad_epu8(_mm256_and_si256(load(row + x), mask), zero));
        }
        if (x < end16) {
            const __m128i p = _mm_and_si128(load16(row + x), _mm256_castsi256_si128(mask));
            acc = _mm256_add_epi64(acc, _mm256_castsi128_si256(_mm_sad_epu8(p, _mm_setzero_si128())));
            x += 16;
        }
        for (; x < end; ++x) sum += row[x];  // narrow planes only: wide ends are whole blocks
    }
    return sum + add_lanes(acc);
}

// How a rewrite step decides what to compute and store. Every form writes
// only the open groups; they differ in their branches, which photo content
// on changing frames makes unpredictable.
enum class GateBranches {
    kNone,      // every step computed, a store masked per group
    kSkipShut,  // steps whose groups are all shut skipped, the rest as kNone
    kThreeWay,  // all shut: skip; all open: plain store; else masked store
};

template <bool kPrefetch, GateBranches kBranches>
void dark_curve_rewrite(Plane plane, uint8_t threshold, int16_t gain) {
    // A group opens when one of its samples p has p/2 < t/2, i.e. p < (t & ~1).
    const uint8_t gate = threshold & 0xFE;
    if (gate == 0) return;
    const __m256i gate_v = _mm256_set1_epi8(static_cast<char>(gate));
    const __m256i t = _mm256_set1_epi8(static_cast<char>(threshold));
    const __m256i g = _mm256_set1_epi16(gain);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi8(-1);
    const uint32_t samples = rewrite_groups(plane.width) * kGroup;
    const uint32_t end32 = samples & ~31u;

    for (uint32_t y = 0; y < plane.height; ++y) {
        uint8_t* row = plane.row(y);
        uint32_t x = 0;
        for (; x < end32; x += 32) {
            if constexpr (kPrefetch) _mm_prefetch(reinterpret_cast<const char*>(row + x + 512), _MM_HINT_NTA);
            const __m256i p = load(row + x);
            // Nonzero bytes where p < gate: a group whose 8 bytes are all
            // zero stays shut.
            const __m256i shut = _mm256_cmpeq_epi64(_mm256_subs_epu8(gate_v, p), zero);
            if constexpr (kBranches != GateBranches::kNone) {
                if (_mm256_movemask_epi8(shut) == -1) continue;
            }
            const __m256i r = curve(p, t, g);
            if constexpr (kBranches == GateBranches::kThreeWay) {
                if (_mm256_testz_si256(shut, shut)) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), r);
                    continue;
                }
            }
            // The store leaves the shut groups' bytes untouched.
            _mm256_maskstore_epi64(reinterpret_cast<long long*>(row + x), _mm256_xor_si256(shut, ones), r);
        }
        // Up to three groups left: two, then one, with the same masked store.
        const __m128i gate_h = _mm256_castsi256_si128(gate_v);
        if (x + 16 <= samples) {
            const __m128i p = load16(row + x);
            const __m128i open = _mm_xor_si128(_mm_cmpeq_epi64(_mm_subs_epu8(gate_h, p), _mm_setzero_si128()),
                                               _mm256_castsi256_si128(ones));
            _mm_maskstore_epi64(reinterpret_cast<long long*>(row + x), open, curve(p, t, g));
            x += 16;
        }
        if (x < samples) {
            const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x));
            const __m128i open = _mm_andnot_si128(_mm_cmpeq_epi64(_mm_subs_epu8(gate_h, p), _mm_setzero_si128()),
                                                  _mm_set_epi64x(0, -1));
            _mm_maskstore_epi64(reinterpret_cast<long long*>(row + x), open, curve(p, t, g));
        }
    }
}

}  // namespace
}  // namespace zanfor
