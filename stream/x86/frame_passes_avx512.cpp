// SPDX-License-Identifier: BSD-2-Clause
// AVX-512 (F, BW, VL, VBMI): 64 bytes or 32 words a step. Maps are looked
// up with byte permutes over 128 entries; every-other-sample views (k = 2,
// 3840 x 2160 and its like) are gathered with two-register permutes;
// masked loads and stores do the row ends, so nothing past a row is read
// or written. Decimations by 3 to 5 are rare (frames above 3840 x 2176)
// and take the portable loop.
#include "x86/immintrin_avx512.h"

#include "../frame_passes_c.h"
#include "frame_passes_x86.h"
#include "x86/steps_avx512.h"

namespace zanfor::stream {

namespace {

using zanfor::ByteMap512;
using zanfor::look_up;

inline __mmask64 first_bytes(uint32_t n) { return n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1; }
inline __mmask32 first_words(uint32_t n) { return n >= 32 ? ~__mmask32{0} : (__mmask32{1} << n) - 1; }

// Byte 2i of a and b together (i < 64): the even samples of 128 bytes.
inline __m512i even_bytes(__m512i a, __m512i b) {
    alignas(64) static constexpr uint8_t kEven[64] = {
        0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42,
        44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68, 70, 72, 74, 76, 78, 80, 82, 84, 86,
        88, 90, 92, 94, 96, 98, 100, 102, 104, 106, 108, 110, 112, 114, 116, 118, 120, 122, 124, 126};
    return _mm512_permutex2var_epi8(a, _mm512_load_si512(kEven), b);
}

inline __m512i even_words(__m512i a, __m512i b) {
    alignas(64) static constexpr uint16_t kEven[32] = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20,
                                                       22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42,
                                                       44, 46, 48, 50, 52, 54, 56, 58, 60, 62};
    return _mm512_permutex2var_epi16(a, _mm512_load_si512(kEven), b);
}

// 64 view samples from index i on: the samples i .. i + n - 1 of a row read
// at steps of 1 or 2, zero past n.
inline __m512i view_step_bytes(const uint8_t* src, uint32_t step, uint32_t i, uint32_t n) {
    if (step == 1) return _mm512_maskz_loadu_epi8(first_bytes(n), src + i);
    const uint8_t* at = src + 2 * std::size_t{i};
    // Samples 2j for j < n lie in the first 2n - 1 bytes.
    const uint32_t bytes = 2 * n - 1;
    const __m512i a = _mm512_maskz_loadu_epi8(first_bytes(bytes), at);
    const __m512i b = bytes > 64 ? _mm512_maskz_loadu_epi8(first_bytes(bytes - 64), at + 64) : _mm512_setzero_si512();
    return even_bytes(a, b);
}

inline __m512i view_step_words(const uint16_t* src, uint32_t step, uint32_t i, uint32_t n) {
    if (step == 1) return _mm512_maskz_loadu_epi16(first_words(n), src + i);
    const uint16_t* at = src + 2 * std::size_t{i};
    const uint32_t words = 2 * n - 1;
    const __m512i a = _mm512_maskz_loadu_epi16(first_words(words), at);
    const __m512i b = words > 32 ? _mm512_maskz_loadu_epi16(first_words(words - 32), at + 32) : _mm512_setzero_si512();
    return even_words(a, b);
}

// q = min(w, largest) >> (low bits + s), in the low byte of each word.
inline __m512i judged_bytes_of(__m512i words, WordCoding coding) {
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(coding.low_bits + coding.shift));
    return _mm512_srl_epi16(_mm512_min_epu16(words, _mm512_set1_epi16(static_cast<short>(coding.largest))), shift);
}

inline void store_open(uint8_t* open, uint64_t below_bits, uint32_t groups) {
    for (uint32_t g = 0; g < groups; ++g) open[g] = ((below_bits >> (8 * g)) & 0xFFu) != 0 ? 1 : 0;
}

}  // namespace

void view_bytes_avx512(const uint8_t* src, uint32_t step, uint32_t count, const uint8_t* values, uint8_t* dst) {
    if (step > 2) return view_bytes_c(src, step, count, values, dst);
    const ByteMap512 map(values);
    for (uint32_t i = 0; i < count; i += 64) {
        const uint32_t n = count - i < 64 ? count - i : 64;
        _mm512_mask_storeu_epi8(dst + i, first_bytes(n), look_up(map, view_step_bytes(src, step, i, n)));
    }
}

void view_words_avx512(const uint16_t* src, uint32_t step, uint32_t count, WordCoding coding, const uint8_t* values,
                       uint8_t* dst) {
    if (step > 2) return view_words_c(src, step, count, coding, values, dst);
    const ByteMap512 map(values);
    for (uint32_t i = 0; i < count; i += 64) {
        const uint32_t n = count - i < 64 ? count - i : 64;
        const uint32_t n_low = n < 32 ? n : 32;
        const __m512i low = judged_bytes_of(view_step_words(src, step, i, n_low), coding);
        const __m512i high = n > 32 ? judged_bytes_of(view_step_words(src, step, i + 32, n - 32), coding)
                                    : _mm512_setzero_si512();
        _mm512_mask_storeu_epi8(dst + i, first_bytes(n), look_up(map, even_bytes(low, high)));
    }
}

void average_bytes_avx512(const uint8_t* a, const uint8_t* b, uint32_t count, uint8_t* dst) {
    for (uint32_t i = 0; i < count; i += 64) {
        const __mmask64 m = first_bytes(count - i);
        _mm512_mask_storeu_epi8(dst + i, m,
                                _mm512_avg_epu8(_mm512_maskz_loadu_epi8(m, a + i), _mm512_maskz_loadu_epi8(m, b + i)));
    }
}

void open_groups_bytes_avx512(const uint8_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* open) {
    if (step > 2 || below > 255) return open_groups_bytes_c(row, step, count, below, open);
    const __m512i limit = _mm512_set1_epi8(static_cast<char>(below));
    for (uint32_t i = 0; i < count; i += 64) {
        const uint32_t n = count - i < 64 ? count - i : 64;
        const uint64_t lower = _mm512_mask_cmplt_epu8_mask(first_bytes(n), view_step_bytes(row, step, i, n), limit);
        store_open(open + i / 8, lower, (n + 7) / 8);
    }
}

void open_groups_words_avx512(const uint16_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* open) {
    if (step > 2 || below > 0xFFFF) return open_groups_words_c(row, step, count, below, open);
    const __m512i limit = _mm512_set1_epi16(static_cast<short>(below));
    for (uint32_t i = 0; i < count; i += 32) {
        const uint32_t n = count - i < 32 ? count - i : 32;
        const uint32_t lower = _mm512_mask_cmplt_epu16_mask(first_words(n), view_step_words(row, step, i, n), limit);
        store_open(open + i / 8, lower, (n + 7) / 8);
    }
}

void map_bytes_avx512(uint8_t* row, uint32_t count, const uint8_t* map) {
    const ByteMap512 lookup(map);
    uint32_t i = 0;
    for (; i + 64 <= count; i += 64) _mm512_storeu_si512(row + i, look_up(lookup, _mm512_loadu_si512(row + i)));
    if (i < count) {
        const __mmask64 m = first_bytes(count - i);
        _mm512_mask_storeu_epi8(row + i, m, look_up(lookup, _mm512_maskz_loadu_epi8(m, row + i)));
    }
}

namespace {

// The interpolating write on 32 words.
struct WordMap512 {
    ByteMap512 knots, next;  // m(q) and m(q + 1), the latter wrong only at q = 255
    __m512i largest, lowest, highest, fraction, byte_mask, last, past_end;
    __m128i low_bits, shift;

    static ByteMap512 next_of(const WordMap& map) {
        uint8_t next[256];
        for (uint32_t q = 0; q < 256; ++q) next[q] = static_cast<uint8_t>(map.knots[q < 255 ? q + 1 : q]);
        return ByteMap512(next);
    }
    static ByteMap512 knots_of(const WordMap& map) {
        uint8_t knots[256];
        for (uint32_t q = 0; q < 256; ++q) knots[q] = static_cast<uint8_t>(map.knots[q]);
        return ByteMap512(knots);
    }
    explicit WordMap512(const WordMap& map)
        : knots(knots_of(map)),
          next(next_of(map)),
          largest(_mm512_set1_epi16(static_cast<short>(map.coding.largest))),
          lowest(_mm512_set1_epi16(static_cast<short>(map.lowest))),
          highest(_mm512_set1_epi16(static_cast<short>(map.highest))),
          fraction(_mm512_set1_epi16(static_cast<short>((1u << map.coding.shift) - 1u))),
          byte_mask(_mm512_set1_epi16(0xFF)),
          last(_mm512_set1_epi16(255)),
          past_end(_mm512_set1_epi16(256)),
          low_bits(_mm_cvtsi32_si128(static_cast<int>(map.coding.low_bits))),
          shift(_mm_cvtsi32_si128(static_cast<int>(map.coding.shift))) {}

    __m512i apply(__m512i w) const {
        const __m512i v = _mm512_srl_epi16(_mm512_min_epu16(w, largest), low_bits);
        const __m512i q = _mm512_srl_epi16(v, shift);
        const __m512i r = _mm512_and_si512(v, fraction);
        // q sits in the low byte of its word: the looked-up byte lands there
        // too, and the high byte (looked up from index 0) is cleared.
        const __m512i lo = _mm512_and_si512(look_up(knots, q), byte_mask);
        __m512i hi = _mm512_and_si512(look_up(next, q), byte_mask);
        hi = _mm512_mask_blend_epi16(_mm512_cmpeq_epi16_mask(q, last), hi, past_end);
        // Modulo 2^16, as the true value lies in 0 .. 2^b - 1.
        const __m512i m = _mm512_add_epi16(_mm512_sll_epi16(lo, shift), _mm512_mullo_epi16(r, _mm512_sub_epi16(hi, lo)));
        const __mmask32 inside = _mm512_cmpge_epu16_mask(v, lowest) & _mm512_cmple_epu16_mask(v, highest);
        return _mm512_sll_epi16(_mm512_mask_blend_epi16(inside, v, m), low_bits);
    }
};

}  // namespace

void map_words_avx512(uint16_t* row, uint32_t count, const WordMap& map) {
    const WordMap512 m(map);
    uint32_t i = 0;
    for (; i + 32 <= count; i += 32) _mm512_storeu_si512(row + i, m.apply(_mm512_loadu_si512(row + i)));
    if (i < count) {
        const __mmask32 k = first_words(count - i);
        _mm512_mask_storeu_epi16(row + i, k, m.apply(_mm512_maskz_loadu_epi16(k, row + i)));
    }
}

}  // namespace zanfor::stream
