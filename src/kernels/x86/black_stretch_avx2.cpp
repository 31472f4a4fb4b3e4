// SPDX-License-Identifier: BSD-2-Clause
// Mode 2's passes with AVX2. Statistics: counting passes (see
// black_level_search.h) by byte comparisons; a wide plane's grid samples
// are first packed four registers into one. Rewrite: the stretch in 16-bit
// lanes, then the shadow lift as five 16-entry byte shuffles; a step whose
// values all lie above the lift window skips the shuffles.
#include <immintrin.h>

#include "../black_stretch.h"
#include "black_stretch_steps_avx2.h"
#include "passes_avx2.h"

namespace zanfor {
namespace {

// Counts of samples at or below kValues values, 32 samples at a time:
// byte counters, added into 64-bit lanes before any can wrap.
template <unsigned kValues>
class Counters {
  public:
    explicit Counters(const uint8_t* values) {
        for (unsigned i = 0; i < kValues; ++i) {
            value_[i] = _mm256_set1_epi8(static_cast<char>(values[i]));
            bytes_[i] = total_[i] = _mm256_setzero_si256();
        }
    }
    // Samples of 255 are never counted: every value is below 255.
    void add(__m256i p) {
        // min(p, v) == p where p <= v; the comparison's -1 counts one.
        for (unsigned i = 0; i < kValues; ++i)
            bytes_[i] = _mm256_sub_epi8(bytes_[i], _mm256_cmpeq_epi8(_mm256_min_epu8(p, value_[i]), p));
    }
    void make_room(unsigned steps) {
        if (pending_.must_flush(steps)) flush();
    }
    void add_totals(uint32_t* counts) {
        flush();
        for (unsigned i = 0; i < kValues; ++i) {
            const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(total_[i]), _mm256_extracti128_si256(total_[i], 1));
            counts[i] += static_cast<uint32_t>(_mm_cvtsi128_si32(s)) +
                         static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(s, s)));
        }
    }

  private:
    void flush() {
        for (unsigned i = 0; i < kValues; ++i) {
            total_[i] = _mm256_add_epi64(total_[i], _mm256_sad_epu8(bytes_[i], _mm256_setzero_si256()));
            bytes_[i] = _mm256_setzero_si256();
        }
    }
    __m256i value_[kValues], bytes_[kValues], total_[kValues];
    PendingSteps pending_;
};

__m256i load(const uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

template <unsigned kValues>
struct CountAtMost {
    static void run(Plane plane, const uint8_t* values, uint32_t* counts);
};

template <unsigned kValues>
void CountAtMost<kValues>::run(Plane plane, const uint8_t* values, uint32_t* counts) {
    Counters<kValues> counters(values);
    for (unsigned i = 0; i < kValues; ++i) counts[i] = 0;
    const uint32_t width = plane.width;
    const __m256i none = _mm256_set1_epi8(-1);
    if (!is_wide(width)) {
        for (uint32_t y = 0; y < plane.height; ++y) {
            const uint8_t* row = plane.row(y);
            counters.make_room(width / 32 + 1);
            uint32_t x = 0;
            for (; x + 32 <= width; x += 32) counters.add(load(row + x));
            if (x + 16 <= width) {
                counters.add(_mm256_inserti128_si256(none, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), 0));
                x += 16;
            }
            count_rest<kValues>(row, x, width, 1, values, counts);
        }
    } else {
        // Off-grid bytes become 255, which no value counts.
        const __m256i off_grid = _mm256_set1_epi32(static_cast<int>(0xFFFFFF00u));
        const __m256i grid = _mm256_set1_epi32(0xFF);
        for (uint32_t y = 0; y < plane.height; y += kSparseStep) {
            const uint8_t* row = plane.row(y);
            counters.make_room(width / 128 + 4);
            uint32_t x = 0;
            // The grid samples of 128 bytes packed into one register (in
            // another order, which counting does not mind), the next grid
            // row asked for meanwhile (see the AVX-512 pass).
            const uint8_t* next = y + kSparseStep < plane.height ? plane.row(y + kSparseStep) : row;
            for (; x + 128 <= width; x += 128) {
                _mm_prefetch(reinterpret_cast<const char*>(next + x), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(next + x + 64), _MM_HINT_T0);
                const __m256i ab = _mm256_packus_epi32(_mm256_and_si256(load(row + x), grid),
                                                       _mm256_and_si256(load(row + x + 32), grid));
                const __m256i cd = _mm256_packus_epi32(_mm256_and_si256(load(row + x + 64), grid),
                                                       _mm256_and_si256(load(row + x + 96), grid));
                counters.add(_mm256_packus_epi16(ab, cd));
            }
            for (; x + 32 <= width; x += 32) counters.add(_mm256_or_si256(load(row + x), off_grid));
            count_rest<kValues>(row, x, width, kSparseStep, values, counts);
        }
    }
    counters.add_totals(counts);
}

}  // namespace

BlackLevelCounts black_level_search_avx2(Plane plane) { return search_by_counting(plane, count_values<CountAtMost>, is_wide(plane.width) ? 4 : 2); }

void black_stretch_rewrite_avx2(Plane plane, uint8_t black_level, uint16_t gain) {
    const __m256i level = _mm256_set1_epi8(static_cast<char>(black_level));
    const __m256i g = _mm256_set1_epi16(static_cast<short>(2 * gain));  // gain <= 197
    const LiftDifferenceRows rows;
    rewrite_rows_avx2<false>(plane, [&](__m256i p) { return stretch_and_lift<false>(p, level, g, rows); });
}

}  // namespace zanfor
