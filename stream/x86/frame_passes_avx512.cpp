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

namespace {

// Qword j of the mask all ones when group j is open; groups of 8 step
// bytes, so with step 2 each group is two qwords.
inline __mmask8 group_qwords(__mmask8 qwords_below, uint32_t step) {
    if (step == 1) return qwords_below;
    const auto pairs = static_cast<uint32_t>((qwords_below | (qwords_below >> 1)) & 0x55u);
    return static_cast<__mmask8>(pairs | (pairs << 1));
}

}  // namespace

bool gate_mask_bytes_avx512(const uint8_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask) {
    if (step > 2 || below > 255) return gate_mask_bytes_c(row, step, count, below, mask);
    const __m512i limit = _mm512_set1_epi8(static_cast<char>(below));
    // The view's samples among the frame's bytes: all, or the even ones.
    const __mmask64 samples = step == 1 ? ~__mmask64{0} : 0x5555555555555555u;
    const std::size_t columns = std::size_t{count} * step;
    bool any = false;
    for (std::size_t x = 0; x < columns; x += 64) {
        // The bytes the row holds from x (the last sample is at (count - 1) step).
        const std::size_t held = std::size_t{count - 1} * step + 1 - x;
        const __mmask64 load = held >= 64 ? ~__mmask64{0} : (__mmask64{1} << held) - 1;
        const __mmask64 lower = _mm512_mask_cmplt_epu8_mask(load & samples, _mm512_maskz_loadu_epi8(load, row + x), limit);
        const __m512i below_bytes = _mm512_movm_epi8(lower);
        const __mmask8 open = group_qwords(_mm512_test_epi64_mask(below_bytes, below_bytes), step);
        any = any || open != 0;
        const std::size_t left = columns - x;
        const __m512i spread = _mm512_maskz_set1_epi64(open, -1);
        if (left >= 64)
            _mm512_storeu_si512(mask + x, spread);
        else
            _mm512_mask_storeu_epi8(mask + x, (__mmask64{1} << left) - 1, spread);
    }
    return any;
}

bool gate_mask_words_avx512(const uint16_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask) {
    if (step > 2 || below > 0xFFFF) return gate_mask_words_c(row, step, count, below, mask);
    const __m512i limit = _mm512_set1_epi16(static_cast<short>(below));
    const __mmask32 samples = step == 1 ? ~__mmask32{0} : 0x55555555u;
    const std::size_t columns = std::size_t{count} * step;
    bool any = false;
    // 32 words a step make 32 mask bytes: 4 groups of 8 words, or 2 of 16.
    for (std::size_t x = 0; x < columns; x += 32) {
        const std::size_t held = std::size_t{count - 1} * step + 1 - x;
        const __mmask32 load = held >= 32 ? ~__mmask32{0} : (__mmask32{1} << held) - 1;
        const uint32_t lower = _mm512_mask_cmplt_epu16_mask(load & samples, _mm512_maskz_loadu_epi16(load, row + x), limit);
        uint32_t open = 0;  // one bit per 8 mask bytes
        for (uint32_t q = 0; q < 4; ++q) open |= ((lower >> (8 * q)) & 0xFFu) != 0 ? 1u << q : 0u;
        if (step == 2) open = ((open & 3u) != 0 ? 3u : 0u) | ((open & 12u) != 0 ? 12u : 0u);
        any = any || open != 0;
        const std::size_t left = columns - x;
        const __m256i spread = _mm256_maskz_set1_epi64(static_cast<__mmask8>(open), -1);
        if (left >= 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(mask + x), spread);
        else
            _mm256_mask_storeu_epi8(mask + x, (__mmask32{1} << left) - 1, spread);
    }
    return any;
}

namespace {

// The samples of a step to write: all, or those whose mask byte is set.
inline __mmask64 written_bytes(WrittenSamples written, uint32_t i, __mmask64 step) {
    if (written.mask == nullptr) return step;
    return _mm512_movepi8_mask(_mm512_maskz_loadu_epi8(step, written.mask + i));
}

inline __mmask32 written_words(WrittenSamples written, uint32_t i, __mmask32 step) {
    if (written.mask == nullptr) return step;
    // The mask bytes as words: 0xFFFF or 0, whose top bits make the mask.
    return _mm512_movepi16_mask(_mm512_cvtepi8_epi16(_mm256_maskz_loadu_epi8(step, written.mask + i)));
}

// Gated: the qwords (groups of 8 bytes) that hold a byte below the gate.
inline __mmask8 open_qwords(__m512i p, __m512i gate) {
    const __m512i below = _mm512_movm_epi8(_mm512_cmplt_epu8_mask(p, gate));
    return _mm512_test_epi64_mask(below, below);
}

// The qword pairs (groups of 8 words) that hold a word below the gate.
inline __mmask8 open_word_groups(__m512i w, __m512i gate) {
    const __m512i below = _mm512_movm_epi16(_mm512_cmplt_epu16_mask(w, gate));
    const auto qwords = static_cast<uint32_t>(_mm512_test_epi64_mask(below, below));
    const uint32_t pairs = (qwords | (qwords >> 1)) & 0x55u;
    return static_cast<__mmask8>(pairs | (pairs << 1));
}

}  // namespace

// Whole steps are stored whole, the unwritten bytes blended back (masked
// stores are slow on some of these CPUs); the row's end takes the portable
// loop, from a group's start.
void map_bytes_avx512(uint8_t* row, uint32_t count, const ByteMapping& map, WrittenSamples written) {
    if (written.gated && written.below > 255) written = WrittenSamples{};  // every group opens
    const ByteMap512 lookup(map.table);
    const __m512i gate = _mm512_set1_epi8(static_cast<char>(written.below));
    uint32_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i p = _mm512_loadu_si512(row + i);
        if (written.gated) {
            const __mmask8 open = open_qwords(p, gate);
            if (open != 0) _mm512_storeu_si512(row + i, _mm512_mask_blend_epi64(open, p, look_up(lookup, p)));
            continue;
        }
        const __mmask64 m = written_bytes(written, i, ~__mmask64{0});
        if (m == 0) continue;
        _mm512_storeu_si512(row + i, _mm512_mask_blend_epi8(m, p, look_up(lookup, p)));
    }
    if (i < count) map_bytes_c(row + i, count - i, map, written.from(i));
}

namespace {

// The interpolating write on 32 words.
// kHigh: high-aligned words (shifted down and back up); kLimited: samples
// outside the limited range keep their value. A full-range sample always
// lies within the map, so its range is not tested.
template <bool kHigh, bool kLimited>
struct WordMap512 {
    __m512i knots[4], next[4];  // m(q) and m(q + 1), the latter wrong only at q = 255
    __m512i largest, lowest, highest, fraction, last, past_end;
    __m128i low_bits, shift;

    explicit WordMap512(const WordMap& map)
        : largest(_mm512_set1_epi16(static_cast<short>(map.coding.largest))),
          lowest(_mm512_set1_epi16(static_cast<short>(map.lowest))),
          highest(_mm512_set1_epi16(static_cast<short>(map.highest))),
          fraction(_mm512_set1_epi16(static_cast<short>((1u << map.coding.shift) - 1u))),
          last(_mm512_set1_epi16(255)),
          past_end(_mm512_set1_epi16(256)),
          low_bits(_mm_cvtsi32_si128(static_cast<int>(map.coding.low_bits))),
          shift(_mm_cvtsi32_si128(static_cast<int>(map.coding.shift))) {
        for (unsigned h = 0; h < 4; ++h) {
            knots[h] = _mm512_loadu_si512(map.low.data() + 64 * h);
            next[h] = _mm512_loadu_si512(map.next.data() + 64 * h);
        }
    }

    // table[q] in the low byte of each word, the high byte zero: q sits in
    // the low byte, the permutes fill only the even bytes.
    static __m512i look_up(const __m512i* table, __m512i q, __mmask64 upper) {
        constexpr __mmask64 kEven = 0x5555555555555555u;
        const __m512i low = _mm512_maskz_permutex2var_epi8(kEven, table[0], q, table[1]);
        const __m512i high = _mm512_maskz_permutex2var_epi8(kEven, table[2], q, table[3]);
        return _mm512_mask_blend_epi8(upper, low, high);
    }

    __m512i apply(__m512i w) const {
        const __m512i v = kHigh ? _mm512_srl_epi16(w, low_bits) : _mm512_min_epu16(w, largest);
        const __m512i q = _mm512_srl_epi16(v, shift);
        const __m512i r = _mm512_and_si512(v, fraction);
        const __mmask64 upper = _mm512_movepi8_mask(q);
        const __m512i lo = look_up(knots, q, upper);
        const __m512i hi = _mm512_mask_blend_epi16(_mm512_cmpeq_epi16_mask(q, last), look_up(next, q, upper), past_end);
        // Modulo 2^16, as the true value lies in 0 .. 2^b - 1.
        __m512i m = _mm512_add_epi16(_mm512_sll_epi16(lo, shift), _mm512_mullo_epi16(r, _mm512_sub_epi16(hi, lo)));
        if constexpr (kLimited) {
            const __mmask32 inside = _mm512_cmpge_epu16_mask(v, lowest) & _mm512_cmple_epu16_mask(v, highest);
            m = _mm512_mask_blend_epi16(inside, v, m);
        }
        return kHigh ? _mm512_sll_epi16(m, low_bits) : m;
    }
};

template <bool kHigh, bool kLimited>
void map_words_with(uint16_t* row, uint32_t count, const WordMap& map, WrittenSamples written) {
    const WordMap512<kHigh, kLimited> m(map);
    const __m512i gate = _mm512_set1_epi16(static_cast<short>(written.below));
    uint32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m512i w = _mm512_loadu_si512(row + i);
        if (written.gated) {
            const __mmask8 open = open_word_groups(w, gate);
            if (open != 0) _mm512_storeu_si512(row + i, _mm512_mask_blend_epi64(open, w, m.apply(w)));
            continue;
        }
        const __mmask32 k = written_words(written, i, ~__mmask32{0});
        if (k == 0) continue;
        _mm512_storeu_si512(row + i, _mm512_mask_blend_epi16(k, w, m.apply(w)));
    }
    if (i < count) map_words_c(row + i, count - i, map, written.from(i));
}

}  // namespace

void map_words_avx512(uint16_t* row, uint32_t count, const WordMap& map, WrittenSamples written) {
    if (written.gated && written.below > 0xFFFF) written = WrittenSamples{};
    // A full-range map covers every sample: 0 .. 2^b - 1.
    const bool limited = map.lowest != 0 || map.highest != (256u << map.coding.shift) - 1u;
    const bool high = map.coding.low_bits != 0;
    if (high)
        limited ? map_words_with<true, true>(row, count, map, written) : map_words_with<true, false>(row, count, map, written);
    else
        limited ? map_words_with<false, true>(row, count, map, written) : map_words_with<false, false>(row, count, map, written);
}

}  // namespace zanfor::stream
