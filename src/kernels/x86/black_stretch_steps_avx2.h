// SPDX-License-Identifier: BSD-2-Clause
// The steps of mode 2's AVX2 rewrite on 32 samples: the stretch in 16-bit
// lanes, then the shadow lift as five 16-entry byte shuffles. Shared by the
// library's pass and the forms the benchmarks compare it with; include only
// from files built with AVX2 enabled.
#pragma once

#include <immintrin.h>

#include "../plane.h"
#include "../shadow_lift_steps.h"

namespace zanfor {
namespace {

// A 16-entry row repeated in both 128-bit halves, as the shuffles index.
inline __m256i broadcast_row(const uint8_t* entries) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
}

// Shuffle index for row k of a table: v - 16k where that is 0..15, and a
// value with the top bit set (which a shuffle turns into 0) elsewhere.
inline __m256i row_index(__m256i v, unsigned k) {
    const __m256i shifted = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(16 * k)));
    return _mm256_adds_epu8(shifted, _mm256_set1_epi8(0x70));
}

struct LiftRows {
    __m256i rows[kShadowLiftWindow / 16];
    LiftRows() {
        for (unsigned k = 0; k < kShadowLiftWindow / 16; ++k) rows[k] = broadcast_row(kShadowLift.data() + 16 * k);
    }
};

inline __m256i stretch(__m256i p, __m256i level, __m256i gain_twice) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i u = _mm256_subs_epu8(p, level);
    // (u * G) >> 7 is the high half of (u << 8) * (2 * G): the unpack puts u
    // in the high byte and the multiplication does the shift. The result
    // (at most 255, as u * G <= 32640) packs without saturating.
    const __m256i v_lo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, u), gain_twice);
    const __m256i v_hi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, u), gain_twice);
    return _mm256_packus_epi16(v_lo, v_hi);
}

inline __m256i lift(__m256i v, const LiftRows& rows) {
    __m256i added = _mm256_shuffle_epi8(rows.rows[0], row_index(v, 0));
    for (unsigned k = 1; k < kShadowLiftWindow / 16; ++k)
        added = _mm256_or_si256(added, _mm256_shuffle_epi8(rows.rows[k], row_index(v, k)));
    return _mm256_add_epi8(v, added);
}

// The same lift with one subtraction per row instead of two operations. With
// i = v + 0x70 (saturating), the index i - 16k has its top bit set, and so
// looks up 0, for every v past row k, but not for the v before it, which
// look up row k at v mod 16. So each row holds the difference to the row
// after it, and the rows from v's own to the last add up to lift(v).
struct LiftDifferenceRows {
    __m256i rows[kShadowLiftWindow / 16];
    LiftDifferenceRows() {
        constexpr unsigned kRows = kShadowLiftWindow / 16;
        for (unsigned k = 0; k < kRows; ++k) {
            alignas(16) uint8_t row[16];
            for (unsigned j = 0; j < 16; ++j) {
                const unsigned v = 16 * k + j;
                const unsigned next = k + 1 < kRows ? kShadowLift[v + 16] : 0;
                row[j] = static_cast<uint8_t>(kShadowLift[v] - next);
            }
            rows[k] = broadcast_row(row);
        }
    }
};

inline __m256i lift(__m256i v, const LiftDifferenceRows& rows) {
    const __m256i index = _mm256_adds_epu8(v, _mm256_set1_epi8(0x70));
    __m256i sum = _mm256_add_epi8(v, _mm256_shuffle_epi8(rows.rows[0], index));
    for (unsigned k = 1; k < kShadowLiftWindow / 16; ++k) {
        const __m256i in_row = _mm256_sub_epi8(index, _mm256_set1_epi8(static_cast<char>(16 * k)));
        sum = _mm256_add_epi8(sum, _mm256_shuffle_epi8(rows.rows[k], in_row));
    }
    return sum;
}

// With kSkip, a step whose stretched values all lie at or above the lift
// window leaves out the shuffles.
template <bool kSkip, typename Rows>
__m256i stretch_and_lift(__m256i p, __m256i level, __m256i gain_twice, const Rows& rows) {
    const __m256i v = stretch(p, level, gain_twice);
    if constexpr (kSkip) {
        const __m256i window = _mm256_set1_epi8(static_cast<char>(kShadowLiftWindow));
        if (static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(v, window), v))) == 0xFFFFFFFFu)
            return v;
    }
    return lift(v, rows);
}

// Applies step to every group of 8 of every row: 32 samples per call, then
// the last one to three groups through a small buffer. With kPrefetch each
// step first announces the bytes 512 ahead as non-temporal.
template <bool kPrefetch, typename Step>
void rewrite_rows_avx2(Plane plane, Step step) {
    const uint32_t samples = rewrite_groups(plane.width) * kGroup;
    const uint32_t end32 = samples & ~31u;
    for (uint32_t y = 0; y < plane.height; ++y) {
        uint8_t* row = plane.row(y);
        for (uint32_t x = 0; x < end32; x += 32) {
            if constexpr (kPrefetch) _mm_prefetch(reinterpret_cast<const char*>(row + x + 512), _MM_HINT_NTA);
            auto* at = reinterpret_cast<__m256i*>(row + x);
            _mm256_storeu_si256(at, step(_mm256_loadu_si256(at)));
        }
        const uint32_t left = samples - end32;
        if (left == 0) continue;
        alignas(32) uint8_t lanes[32] = {};
        for (uint32_t i = 0; i < left; i += kGroup)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(lanes + i), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + end32 + i)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), step(_mm256_load_si256(reinterpret_cast<const __m256i*>(lanes))));
        for (uint32_t i = 0; i < left; i += kGroup)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + end32 + i), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lanes + i)));
    }
}

}  // namespace
}  // namespace zanfor
