// SPDX-License-Identifier: BSD-2-Clause
// Mode 2's passes with SSE2. Statistics: counting passes (see
// black_level_search.h) by byte comparisons on narrow planes, the histogram
// on wide ones. The rewrite does the stretch in
// 16-bit lanes and the shadow lift as a sum of byte comparisons (SSE2 has no
// byte shuffle); steps whose values all lie above the lift window skip the
// lift.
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

// The skip stays although changing frames defeat some of its predictions:
// on photo content it still saves about a quarter of the pass.
__m128i rewrite(__m128i p, __m128i level, __m128i gain) {
    const __m128i v = stretch(p, level, gain);
    const __m128i below_window = _mm_cmpgt_epi8(flipped(kShadowLiftWindow), flip(v));
    if (_mm_movemask_epi8(below_window) == 0) return v;
    return lift(v);
}

// Counts of samples at or below kValues values, 16 samples at a time:
// byte counters, added into 64-bit lanes before any can wrap.
template <unsigned kValues>
class Counters {
  public:
    explicit Counters(const uint8_t* values) {
        for (unsigned i = 0; i < kValues; ++i) {
            value_[i] = _mm_set1_epi8(static_cast<char>(values[i]));
            bytes_[i] = total_[i] = _mm_setzero_si128();
        }
    }
    // Samples of 255 are never counted: every value is below 255.
    void add(__m128i p) {
        // min(p, v) == p where p <= v; the comparison's -1 counts one.
        for (unsigned i = 0; i < kValues; ++i)
            bytes_[i] = _mm_sub_epi8(bytes_[i], _mm_cmpeq_epi8(_mm_min_epu8(p, value_[i]), p));
    }
    void make_room(unsigned steps) {
        if (pending_.must_flush(steps)) flush();
    }
    void add_totals(uint32_t* counts) {
        flush();
        for (unsigned i = 0; i < kValues; ++i)
            counts[i] += static_cast<uint32_t>(_mm_cvtsi128_si32(total_[i])) +
                         static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(total_[i], total_[i])));
    }

  private:
    void flush() {
        for (unsigned i = 0; i < kValues; ++i) {
            total_[i] = _mm_add_epi64(total_[i], _mm_sad_epu8(bytes_[i], _mm_setzero_si128()));
            bytes_[i] = _mm_setzero_si128();
        }
    }
    __m128i value_[kValues], bytes_[kValues], total_[kValues];
    PendingSteps pending_;
};

__m128i load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

template <unsigned kValues>
struct CountAtMost {
    static void run(Plane plane, const uint8_t* values, uint32_t* counts);
};

// Narrow planes only: every sample of every row.
template <unsigned kValues>
void CountAtMost<kValues>::run(Plane plane, const uint8_t* values, uint32_t* counts) {
    Counters<kValues> counters(values);
    for (unsigned i = 0; i < kValues; ++i) counts[i] = 0;
    const uint32_t width = plane.width;
    // The upper 8 bytes of an 8-byte step become 255, which no value counts.
    const __m128i upper = _mm_set_epi32(-1, -1, 0, 0);
    for (uint32_t y = 0; y < plane.height; ++y) {
        const uint8_t* row = plane.row(y);
        counters.make_room(width / 16 + 1);
        uint32_t x = 0;
        for (; x + 16 <= width; x += 16) counters.add(load(row + x));
        if (x + 8 <= width) {
            counters.add(_mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x)), upper));
            x += 8;
        }
        count_rest<kValues>(row, x, width, 1, values, counts);
    }
    counters.add_totals(counts);
}

}  // namespace

// Counting wins where every sample is counted; on a wide plane the grid's
// histogram is faster with 16-byte vectors.
BlackLevelCounts black_level_search_sse2(Plane plane) {
    if (is_wide(plane.width)) {
        uint32_t hist[256] = {};
        count_histogram<4>(plane, hist);
        return search_histogram(hist, plane.width, plane.height);
    }
    return search_by_counting(plane, count_values<CountAtMost>, 2);
}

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
