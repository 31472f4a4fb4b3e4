// SPDX-License-Identifier: BSD-2-Clause
// Mode 2's passes with AVX-512. Statistics: counting passes (see
// black_level_search.h), each sample compared with four values into masks;
// on a wide plane the grid samples of 256 bytes are first gathered into one
// register with byte permutes. Rewrite: the per-call map (stretch and shadow
// lift together) looked up with byte permutes, 64 samples per step.
#include "immintrin_avx512.h"

#include "../black_stretch.h"
#include "passes_avx512.h"
#include "steps_avx512.h"

namespace zanfor {
namespace {

// Counts of samples at or below kValues values, 64 samples at a time:
// byte counters, added into 64-bit lanes before any can wrap.
template <unsigned kValues>
class Counters {
  public:
    explicit Counters(const uint8_t* values) {
        for (unsigned i = 0; i < kValues; ++i) {
            value_[i] = _mm512_set1_epi8(static_cast<char>(values[i]));
            bytes_[i] = total_[i] = _mm512_setzero_si512();
        }
    }
    // Samples of 255 are never counted: every value is below 255.
    void add(__m512i p) {
        const __m512i one = _mm512_set1_epi8(1);
        for (unsigned i = 0; i < kValues; ++i)
            bytes_[i] = _mm512_mask_add_epi8(bytes_[i], _mm512_cmple_epu8_mask(p, value_[i]), bytes_[i], one);
    }
    // Call before up to `steps` more add()s.
    void make_room(unsigned steps) {
        if (pending_.must_flush(steps)) flush();
    }
    void totals(uint32_t* counts) {
        flush();
        for (unsigned i = 0; i < kValues; ++i) counts[i] = add_lanes(total_[i]);
    }

  private:
    void flush() {
        for (unsigned i = 0; i < kValues; ++i) {
            total_[i] = _mm512_add_epi64(total_[i], _mm512_sad_epu8(bytes_[i], _mm512_setzero_si512()));
            bytes_[i] = _mm512_setzero_si512();
        }
    }
    __m512i value_[kValues], bytes_[kValues], total_[kValues];
    PendingSteps pending_;
};

// The last `left` (< 64) bytes at `at`, the others 255.
__m512i load_rest(const uint8_t* at, uint32_t left) {
    const __mmask64 valid = left == 0 ? 0 : _cvtu64_mask64(~uint64_t{0} >> (64 - left));
    return _mm512_mask_loadu_epi8(_mm512_set1_epi8(-1), valid, at);
}

template <unsigned kValues>
struct CountAtMost {
    static void run(Plane plane, const uint8_t* values, uint32_t* counts);
};

template <unsigned kValues>
void CountAtMost<kValues>::run(Plane plane, const uint8_t* values, uint32_t* counts) {
    Counters<kValues> counters(values);
    const uint32_t width = plane.width;
    if (!is_wide(width)) {
        for (uint32_t y = 0; y < plane.height; ++y) {
            const uint8_t* row = plane.row(y);
            counters.make_room(width / 64 + 1);
            uint32_t x = 0;
            for (; x + 64 <= width; x += 64) counters.add(_mm512_loadu_si512(row + x));
            if (x < width) counters.add(load_rest(row + x, width - x));
        }
    } else {
        // Bytes 0, 4, ..., 124 of two registers, in both halves of the result.
        alignas(64) uint8_t every_fourth[64];
        for (unsigned i = 0; i < 64; ++i) every_fourth[i] = static_cast<uint8_t>(4 * (i % 32));
        const __m512i gather = _mm512_load_si512(every_fourth);
        const __m512i off_grid = _mm512_set1_epi32(static_cast<int>(0xFFFFFF00u));
        const __mmask64 upper_half = _cvtu64_mask64(0xFFFFFFFF00000000u);
        for (uint32_t y = 0; y < plane.height; y += kSparseStep) {
            const uint8_t* row = plane.row(y);
            counters.make_room(width / 256 + 4);
            uint32_t x = 0;
            // The next grid row is three rows away, past what the hardware
            // prefetchers follow: ask for it while this one is counted (7 %
            // faster at 1920 x 1088).
            const uint8_t* next = y + kSparseStep < plane.height ? plane.row(y + kSparseStep) : row;
            for (; x + 256 <= width; x += 256) {
                for (unsigned line = 0; line < 256; line += 64)
                    _mm_prefetch(reinterpret_cast<const char*>(next + x + line), _MM_HINT_T0);
                const __m512i low = _mm512_permutex2var_epi8(_mm512_loadu_si512(row + x), gather,
                                                             _mm512_loadu_si512(row + x + 64));
                const __m512i high = _mm512_permutex2var_epi8(_mm512_loadu_si512(row + x + 128), gather,
                                                              _mm512_loadu_si512(row + x + 192));
                counters.add(_mm512_mask_blend_epi8(upper_half, low, high));
            }
            for (; x + 64 <= width; x += 64) counters.add(_mm512_or_si512(_mm512_loadu_si512(row + x), off_grid));
            if (x < width) counters.add(_mm512_or_si512(load_rest(row + x, width - x), off_grid));
        }
    }
    counters.totals(counts);
}

}  // namespace

BlackLevelCounts black_level_search_avx512(Plane plane) { return search_by_counting(plane, count_values<CountAtMost>, is_wide(plane.width) ? 4 : 2); }

void black_stretch_rewrite_avx512(Plane plane, uint8_t black_level, uint16_t gain) {
    alignas(64) uint8_t map[256];
    black_stretch_map(black_level, gain, map);
    const ByteMap512 table(map);
    const uint32_t samples = rewrite_groups(plane.width) * kGroup;
    for (uint32_t y = 0; y < plane.height; ++y) {
        uint8_t* row = plane.row(y);
        walk_row(samples, kGroup, [&](uint32_t x, unsigned bytes) {
            store_step(row + x, bytes, look_up(table, load_step(row + x, bytes)));
        });
    }
}

}  // namespace zanfor
