// SPDX-License-Identifier: BSD-2-Clause
// SSE2, the x86 baseline: 16 bytes or 8 words a step where no table is
// needed (building a full-range view, averaging fields, finding the groups
// mode 1 opens). SSE2 has neither byte shuffles nor gathers, so the map
// writes and limited-range views take the portable loop here.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "../frame_passes_c.h"
#include "frame_passes_x86.h"

namespace zanfor::stream {

namespace {

inline __m128i load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }
inline void store(void* at, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(at), v); }

bool is_identity(const uint8_t* map) {
    for (unsigned q = 0; q < 256; ++q)
        if (map[q] != q) return false;
    return true;
}

constexpr uint32_t reach(uint32_t step, uint32_t samples) { return step == 1 ? samples : 2 * samples; }

inline bool fits(uint32_t i, uint32_t count, uint32_t step, uint32_t samples) {
    return i + samples <= count && std::size_t{i} * step + reach(step, samples) <= std::size_t{count - 1} * step + 1;
}

// The low bytes of the 8 words of a and of b.
inline __m128i low_bytes(__m128i a, __m128i b) {
    const __m128i mask = _mm_set1_epi16(0xFF);
    return _mm_packus_epi16(_mm_and_si128(a, mask), _mm_and_si128(b, mask));
}

// The even words of a and b, as 16-bit values below 2^15 pack unsigned.
inline __m128i even_words(__m128i a, __m128i b) {
    // Shifting left and arithmetically right keeps each even word sign-
    // extended to its 32-bit lane, which packs back exactly.
    const __m128i ea = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
    const __m128i eb = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
    return _mm_packs_epi32(ea, eb);
}

inline __m128i view_bytes_at(const uint8_t* src, uint32_t step, uint32_t i) {
    if (step == 1) return load(src + i);
    return low_bytes(load(src + 2 * std::size_t{i}), load(src + 2 * std::size_t{i} + 16));
}

inline __m128i view_words_at(const uint16_t* src, uint32_t step, uint32_t i) {
    if (step == 1) return load(src + i);
    return even_words(load(src + 2 * std::size_t{i}), load(src + 2 * std::size_t{i} + 8));
}

// The mask bytes of `groups` view groups (8 step frame columns each) from
// the bits of the samples below; whether one opened.
inline bool store_mask(uint8_t* mask, uint32_t below_bits, unsigned bits_per_group, uint32_t groups, uint32_t step) {
    const uint32_t group_mask = bits_per_group == 8 ? 0xFFu : 0xFFFFu;
    bool any = false;
    for (uint32_t g = 0; g < groups; ++g) {
        const bool open = ((below_bits >> (bits_per_group * g)) & group_mask) != 0;
        std::memset(mask + std::size_t{g} * 8 * step, open ? 0xFF : 0, std::size_t{8} * step);
        any = any || open;
    }
    return any;
}

}  // namespace

void view_bytes_sse2(const uint8_t* src, uint32_t step, uint32_t count, const uint8_t* values, uint8_t* dst) {
    if (step > 2 || !is_identity(values)) return view_bytes_c(src, step, count, values, dst);
    uint32_t i = 0;
    for (; fits(i, count, step, 16); i += 16) store(dst + i, view_bytes_at(src, step, i));
    view_bytes_c(src + std::size_t{i} * step, step, count - i, values, dst + i);
}

void view_words_sse2(const uint16_t* src, uint32_t step, uint32_t count, WordCoding coding, const uint8_t* values,
                     uint8_t* dst) {
    if (step > 2 || !is_identity(values)) return view_words_c(src, step, count, coding, values, dst);
    // No clamp to 2^b - 1 is needed: a word above it gives a q above 255,
    // which the unsigned pack saturates to 255, as the clamp would.
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(coding.low_bits + coding.shift));
    uint32_t i = 0;
    for (; fits(i, count, step, 16); i += 16) {
        // The even words are taken after the shift, below 2^15 (s >= 1).
        const auto judged = [&](uint32_t at) {
            if (step == 1) return _mm_srl_epi16(load(src + at), shift);
            const __m128i a = _mm_srl_epi16(load(src + 2 * std::size_t{at}), shift);
            const __m128i b = _mm_srl_epi16(load(src + 2 * std::size_t{at} + 8), shift);
            return even_words(a, b);
        };
        store(dst + i, _mm_packus_epi16(judged(i), judged(i + 8)));
    }
    view_words_c(src + std::size_t{i} * step, step, count - i, coding, values, dst + i);
}

void average_bytes_sse2(const uint8_t* a, const uint8_t* b, uint32_t count, uint8_t* dst) {
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) store(dst + i, _mm_avg_epu8(load(a + i), load(b + i)));
    average_bytes_c(a + i, b + i, count - i, dst + i);
}

bool gate_mask_bytes_sse2(const uint8_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask) {
    if (step > 2 || below > 255) return gate_mask_bytes_c(row, step, count, below, mask);
    const __m128i limit = _mm_set1_epi8(static_cast<char>(below));
    const __m128i zero = _mm_setzero_si128();
    bool any = false;
    uint32_t i = 0;
    for (; fits(i, count, step, 16); i += 16) {
        const __m128i under = _mm_subs_epu8(limit, view_bytes_at(row, step, i));
        const auto lower = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(under, zero))) & 0xFFFFu;
        any = store_mask(mask + std::size_t{i} * step, lower, 8, 2, step) || any;
    }
    const bool tail = gate_mask_bytes_c(row + std::size_t{i} * step, step, count - i, below, mask + std::size_t{i} * step);
    return any || tail;
}

bool gate_mask_words_sse2(const uint16_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask) {
    if (step != 1 || below > 0xFFFF) return gate_mask_words_c(row, step, count, below, mask);
    const __m128i limit = _mm_set1_epi16(static_cast<short>(below));
    const __m128i zero = _mm_setzero_si128();
    bool any = false;
    uint32_t i = 0;
    for (; fits(i, count, step, 8); i += 8) {
        const __m128i under = _mm_subs_epu16(limit, view_words_at(row, step, i));
        const auto lower = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(under, zero))) & 0xFFFFu;
        any = store_mask(mask + i, lower, 16, 1, 1) || any;
    }
    const bool tail = gate_mask_words_c(row + std::size_t{i} * step, step, count - i, below, mask + std::size_t{i} * step);
    return any || tail;
}

void map_bytes_sse2(uint8_t* row, uint32_t count, const ByteMapping& map, WrittenSamples written) {
    map_bytes_c(row, count, map, written);
}

void map_words_sse2(uint16_t* row, uint32_t count, const WordMap& map, WrittenSamples written) {
    map_words_c(row, count, map, written);
}

// A band through the mask of this path's gate.
void map_band_bytes_sse2(uint8_t* first_row, uint32_t count, const ByteMapping& map, const GatedBand& band) {
    map_band_bytes_through_mask(first_row, count, map, band, gate_mask_bytes_sse2, map_bytes_sse2);
}

void map_band_words_sse2(uint16_t* first_row, uint32_t count, const WordMap& map, const GatedBand& band) {
    map_band_words_through_mask(first_row, count, map, band, gate_mask_words_sse2, map_words_sse2);
}

}  // namespace zanfor::stream
