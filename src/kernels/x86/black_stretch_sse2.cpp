// SPDX-License-Identifier: BSD-2-Clause
// Mode 2's passes with SSE2. The rewrite does the stretch in 16-bit lanes
// and the shadow lift as a sum of byte comparisons (SSE2 has no byte
// shuffle); steps whose values all lie above the lift window skip the lift.
#include <emmintrin.h>

#include "../black_stretch.h"
#include "../histogram_counting.h"
#include "../shadow_lift_steps.h"
#include "passes_sse2.h"

namespace zanfor {
namespace {

// Values 0..255 compared as signed bytes after flipping the top bit.
__m128i flip(__m128i v) { return _mm_xor_si128(v, _mm_set1_epi8(-128)); }
__m128i flipped(uint8_t v) { return _mm_set1_epi8(static_cast<char>(v ^ 0x80)); }

__m128i stretch(__m128i p, __m128i level, __m128i gain_twice) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i u = _mm_subs_epu8(p, level);
    // (u * G) >> 7 is the high half of (u << 8) * (2 * G): the unpack puts u
    // in the high byte and the multiplication does the shift. The result
    // (at most 255, as u * G <= 32640) packs without saturating.
    const __m128i v_lo = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, u), gain_twice);
    const __m128i v_hi = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, u), gain_twice);
    return _mm_packus_epi16(v_lo, v_hi);
}

__m128i lift(__m128i v) {
    const __m128i f = flip(v);
    __m128i sum = v;
    // A comparison yields -1 where true: subtracting it adds 1.
    for (unsigned i = 0; i < kShadowLiftSteps.rise_count; ++i)
        sum = _mm_sub_epi8(sum, _mm_cmpgt_epi8(f, flipped(static_cast<uint8_t>(kShadowLiftSteps.rises[i] - 1))));
    for (unsigned i = 0; i < kShadowLiftSteps.fall_count; ++i)
        sum = _mm_add_epi8(sum, _mm_cmpgt_epi8(f, flipped(static_cast<uint8_t>(kShadowLiftSteps.falls[i] - 1))));
    return sum;
}

__m128i rewrite(__m128i p, __m128i level, __m128i gain) {
    const __m128i v = stretch(p, level, gain);
    const __m128i below_window = _mm_cmpgt_epi8(flipped(kShadowLiftWindow), flip(v));
    if (_mm_movemask_epi8(below_window) == 0) return v;
    return lift(v);
}

}  // namespace

void histogram_sse2(Plane plane, uint32_t hist[256]) { count_histogram<4>(plane, hist); }

void black_stretch_rewrite_sse2(Plane plane, uint8_t black_level, uint16_t gain) {
    const __m128i level = _mm_set1_epi8(static_cast<char>(black_level));
    const __m128i g = _mm_set1_epi16(static_cast<short>(2 * gain));  // gain <= 197
    const uint32_t samples = rewrite_groups(plane.width) * kGroup;
    const uint32_t vector_end = samples & ~15u;
    for (uint32_t y = 0; y < plane.height; ++y) {
        uint8_t* row = plane.row(y);
        for (uint32_t x = 0; x < vector_end; x += 16) {
            auto* at = reinterpret_cast<__m128i*>(row + x);
            _mm_storeu_si128(at, rewrite(_mm_loadu_si128(at), level, g));
        }
        if (vector_end != samples) {
            auto* at = reinterpret_cast<__m128i*>(row + vector_end);
            _mm_storel_epi64(at, rewrite(_mm_loadl_epi64(at), level, g));
        }
    }
}

}  // namespace zanfor
