// SPDX-License-Identifier: BSD-2-Clause
// AVX2: 32 bytes or 16 words a step. A map that is the library's own
// (full range) is computed with the library's AVX2 steps; any other
// 256-entry map is two halves of eight 16-entry byte shuffles each. The
// words' interpolating write takes m(q) and m(q + 1) the same way, from
// their q packed into bytes, without gathers (mode 2 reads the lifts of
// both from one table). Groups a pass must not write
// are blended back; a step with none to write is skipped. Mode 1's bands
// at k = 2 and 4 are written in one pass. Row ends and the other
// decimations take the portable loop or the mask.
#include <immintrin.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "../frame_passes_c.h"
#include "frame_passes_x86.h"
#include "x86/black_stretch_steps_avx2.h"

namespace zanfor::stream {

namespace {

inline __m256i load(const void* at) { return _mm256_loadu_si256(static_cast<const __m256i*>(at)); }
inline void store(void* at, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(at), v); }

// A 256-entry byte map as differences of 16-entry rows. With the index
// i = v + 0x70 (saturating) for the lower half, (v - 128) + 0x70 for the
// upper, i - 16k looks up row k at v mod 16 for every v of row k and the
// rows before it, and nothing (top bit set) for the rows after: so row k
// holds map(row k) - map(row k + 1), the half's last row itself, and the
// lookups from v's own row to the half's last add up to map[v].
struct ShuffleMap {
    __m256i rows[16];
    bool identity;

    // Built with vector steps: the passes build one for every row they write.
    explicit ShuffleMap(const uint8_t* map) : rows{}, identity(true) {
        const auto row_at = [map](unsigned k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + 16 * k)); };
        __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        __m128i same = _mm_set1_epi8(-1);
        for (unsigned k = 0; k < 16; ++k) {
            const __m128i row = row_at(k);
            same = _mm_and_si128(same, _mm_cmpeq_epi8(row, iota));
            iota = _mm_add_epi8(iota, _mm_set1_epi8(16));
            const bool last_of_half = k % 8 == 7;
            rows[k] = _mm256_broadcastsi128_si256(last_of_half ? row : _mm_sub_epi8(row, row_at(k + 1)));
        }
        identity = _mm_movemask_epi8(same) == 0xFFFF;
    }

    __m256i look_up(__m256i v) const {
        const __m256i bias = _mm256_set1_epi8(0x70);
        const __m256i lower = _mm256_adds_epu8(v, bias);
        const __m256i upper = _mm256_adds_epu8(_mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80))), bias);
        __m256i sum = _mm256_add_epi8(_mm256_shuffle_epi8(rows[0], lower), _mm256_shuffle_epi8(rows[8], upper));
        for (unsigned k = 1; k < 8; ++k) {
            const __m256i step = _mm256_set1_epi8(static_cast<char>(16 * k));
            sum = _mm256_add_epi8(sum, _mm256_shuffle_epi8(rows[k], _mm256_sub_epi8(lower, step)));
            sum = _mm256_add_epi8(sum, _mm256_shuffle_epi8(rows[8 + k], _mm256_sub_epi8(upper, step)));
        }
        return sum;
    }
    __m256i apply(__m256i v) const { return identity ? v : look_up(v); }
};

// The low bytes of the 16 words of a and of b, in order.
inline __m256i low_bytes(__m256i a, __m256i b) {
    const __m256i mask = _mm256_set1_epi16(0xFF);
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_and_si256(a, mask), _mm256_and_si256(b, mask)), 0xD8);
}

inline __m256i low_words(__m256i a, __m256i b) {
    const __m256i mask = _mm256_set1_epi32(0xFFFF);
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(_mm256_and_si256(a, mask), _mm256_and_si256(b, mask)), 0xD8);
}

// 32 view samples from index i (i + 32 <= count): every sample, or every other.
inline __m256i view_bytes_at(const uint8_t* src, uint32_t step, uint32_t i) {
    if (step == 1) return load(src + i);
    return low_bytes(load(src + 2 * std::size_t{i}), load(src + 2 * std::size_t{i} + 32));
}

// 16 view words from index i; with step 2 the last one read is word 2i + 30.
inline __m256i view_words_at(const uint16_t* src, uint32_t step, uint32_t i) {
    if (step == 1) return load(src + i);
    return low_words(load(src + 2 * std::size_t{i}), load(src + 2 * std::size_t{i} + 16));
}

inline __m256i judged_of(__m256i words, WordCoding coding) {
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(coding.low_bits + coding.shift));
    return _mm256_srl_epi16(_mm256_min_epu16(words, _mm256_set1_epi16(static_cast<short>(coding.largest))), shift);
}

// Samples this many past the first of a step must exist for a full-width
// read: with step 2 a read of 32 samples spans 64 (the last one unused).
constexpr uint32_t reach(uint32_t step, uint32_t samples) { return step == 1 ? samples : 2 * samples; }

// Whether the samples i .. i + samples - 1 can be read whole: every byte a
// full-width read touches lies within the row's (count - 1) * step + 1.
inline bool fits(uint32_t i, uint32_t count, uint32_t step, uint32_t samples) {
    return i + samples <= count && std::size_t{i} * step + reach(step, samples) <= std::size_t{count - 1} * step + 1;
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

void view_bytes_avx2(const uint8_t* src, uint32_t step, uint32_t count, const uint8_t* values, uint8_t* dst) {
    if (step > 2) return view_bytes_c(src, step, count, values, dst);
    const ShuffleMap map(values);
    uint32_t i = 0;
    for (; fits(i, count, step, 32); i += 32)
        store(dst + i, map.apply(view_bytes_at(src, step, i)));
    view_bytes_c(src + std::size_t{i} * step, step, count - i, values, dst + i);
}

void view_words_avx2(const uint16_t* src, uint32_t step, uint32_t count, WordCoding coding, const uint8_t* values,
                     uint8_t* dst) {
    if (step > 2) return view_words_c(src, step, count, coding, values, dst);
    const ShuffleMap map(values);
    uint32_t i = 0;
    for (; fits(i, count, step, 32); i += 32) {
        const __m256i q = low_bytes(judged_of(view_words_at(src, step, i), coding),
                                    judged_of(view_words_at(src, step, i + 16), coding));
        store(dst + i, map.apply(q));
    }
    view_words_c(src + std::size_t{i} * step, step, count - i, coding, values, dst + i);
}

void average_bytes_avx2(const uint8_t* a, const uint8_t* b, uint32_t count, uint8_t* dst) {
    uint32_t i = 0;
    for (; i + 32 <= count; i += 32) store(dst + i, _mm256_avg_epu8(load(a + i), load(b + i)));
    average_bytes_c(a + i, b + i, count - i, dst + i);
}

bool gate_mask_bytes_avx2(const uint8_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask) {
    if (step > 2 || below > 255) return gate_mask_bytes_c(row, step, count, below, mask);
    const __m256i limit = _mm256_set1_epi8(static_cast<char>(below));
    const __m256i zero = _mm256_setzero_si256();
    bool any = false;
    uint32_t i = 0;
    for (; fits(i, count, step, 32); i += 32) {
        // v < below exactly where below - v (saturating) is not zero.
        const __m256i under = _mm256_subs_epu8(limit, view_bytes_at(row, step, i));
        const auto lower = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(under, zero)));
        any = store_mask(mask + std::size_t{i} * step, lower, 8, 4, step) || any;
    }
    const bool tail = gate_mask_bytes_c(row + std::size_t{i} * step, step, count - i, below, mask + std::size_t{i} * step);
    return any || tail;
}

bool gate_mask_words_avx2(const uint16_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask) {
    if (step > 2 || below > 0xFFFF) return gate_mask_words_c(row, step, count, below, mask);
    const __m256i limit = _mm256_set1_epi16(static_cast<short>(below));
    const __m256i zero = _mm256_setzero_si256();
    bool any = false;
    uint32_t i = 0;
    for (; fits(i, count, step, 16); i += 16) {
        const __m256i under = _mm256_subs_epu16(limit, view_words_at(row, step, i));
        const auto lower = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(under, zero)));
        any = store_mask(mask + std::size_t{i} * step, lower, 16, 2, step) || any;
    }
    const bool tail = gate_mask_words_c(row + std::size_t{i} * step, step, count - i, below, mask + std::size_t{i} * step);
    return any || tail;
}

namespace {

// Mode 1's curve, as the library's rewrite computes it: p - clamp(((t - p) p gain) >> 16).
inline __m256i dark_curve(__m256i p, __m256i threshold, __m256i gain) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i d = _mm256_subs_epu8(threshold, p);
    const __m256i x_lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(p, zero));
    const __m256i x_hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(p, zero));
    const __m256i delta = _mm256_packs_epi16(_mm256_mulhi_epi16(x_lo, gain), _mm256_mulhi_epi16(x_hi, gain));
    return _mm256_sub_epi8(p, delta);
}

// Every byte of one step mapped, by the mapping's own kind.
template <uint32_t kMode>
struct StepMap {
    const ShuffleMap* table;
    __m256i level, gain;
    const zanfor::LiftDifferenceRows* lift;

    __m256i operator()(__m256i p) const {
        if constexpr (kMode == 1) return dark_curve(p, level, gain);
        if constexpr (kMode == 2) return zanfor::lift(zanfor::stretch(p, level, gain), *lift);
        return table->look_up(p);
    }
};

// Qwords of the result all ones where a qword of `below` is not zero.
inline __m256i nonzero_qwords(__m256i below) {
    return _mm256_xor_si256(_mm256_cmpeq_epi64(below, _mm256_setzero_si256()), _mm256_set1_epi8(-1));
}

template <typename Map>
void map_row(uint8_t* row, uint32_t count, const Map& step, const ByteMapping& map, WrittenSamples written) {
    const __m256i limit = _mm256_set1_epi8(static_cast<char>(written.below > 255 ? 255 : written.below));
    const bool all_open = written.gated && written.below > 255;
    uint32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i p = load(row + i);
        if (written.mask == nullptr && (!written.gated || all_open)) {
            store(row + i, step(p));
            continue;
        }
        // Gated: a group of 8 (a qword) opens where one sample is below.
        const __m256i mask = written.gated ? nonzero_qwords(_mm256_subs_epu8(limit, p)) : load(written.mask + i);
        if (_mm256_testz_si256(mask, mask)) continue;
        store(row + i, _mm256_blendv_epi8(p, step(p), mask));
    }
    map_bytes_c(row + i, count - i, map, written.from(i));
}

// Calls body with the step map of a mapping's kind: the library's steps
// for its own maps, else the 256-entry table as shuffles.
template <typename Body>
void with_step_map(uint32_t mode, uint8_t level, int32_t gain, const uint8_t* table, Body&& body) {
    if (mode == 1) {
        body(StepMap<1>{nullptr, _mm256_set1_epi8(static_cast<char>(level)), _mm256_set1_epi16(static_cast<short>(gain)),
                        nullptr});
    } else if (mode == 2) {
        const zanfor::LiftDifferenceRows lift_rows;
        // stretch takes 2 G: (u G) >> 7 is the high half of (u << 8)(2 G).
        body(StepMap<2>{nullptr, _mm256_set1_epi8(static_cast<char>(level)),
                        _mm256_set1_epi16(static_cast<short>(2 * gain)), &lift_rows});
    } else {
        const ShuffleMap shuffles(table);
        body(StepMap<0>{&shuffles, _mm256_setzero_si256(), _mm256_setzero_si256(), nullptr});
    }
}

}  // namespace

void map_bytes_avx2(uint8_t* row, uint32_t count, const ByteMapping& map, WrittenSamples written) {
    with_step_map(map.mode, map.level, map.gain, map.table,
                  [&](const auto& step) { map_row(row, count, step, map, written); });
}

namespace {

// m(q) and m(q + 1) of 32 bytes q (the latter of q = 255 unused).
struct KnotPair {
    __m256i at, next;
};

// Both knots from one step map: at q, and at q + 1.
template <typename Map>
struct MappedKnots {
    const Map& step;
    KnotPair operator()(__m256i q) const { return {step(q), step(_mm256_adds_epu8(q, _mm256_set1_epi8(1)))}; }
};

// Mode 2's knots with one look-up for both. m = S + lift(S), S the
// stretch; with G >= 128, S rises at least 1 a value past L, so the lifts
// of S(q) and S(q + 1) are 0 from j = q - (L - 1) = 80 on, and both fit a
// nibble: one table of 80 bytes by j (five shuffle rows, differences as in
// ShuffleMap) holds lift(S(q)) | lift(S(q + 1)) << 4, read off the knots.
struct StretchKnots {
    static constexpr unsigned kRows = 5;
    __m256i level, gain_twice, before_level, rows[kRows];

    // Whether a mode-2 map's parameters allow it (every plan's do: L is 19
    // to 90, G = 32640 / (255 - L)); the table is read from the knots at
    // L - 1 .. L + 95.
    static bool applies_to(const WordMap& map) { return map.level >= 1 && map.level <= 160 && map.gain >= 128; }

    explicit StretchKnots(const WordMap& map)
        : level(_mm256_set1_epi8(static_cast<char>(map.level))),
          gain_twice(_mm256_set1_epi16(static_cast<short>(2 * map.gain))),
          before_level(_mm256_set1_epi8(static_cast<char>(map.level - 1))),
          rows{} {
        alignas(32) uint8_t lifts[96];
        const __m256i iota = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                              21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        for (unsigned h = 0; h < 3; ++h) {
            const uint8_t* knots = map.low.data() + map.level - 1 + 32 * h;
            const __m256i q = _mm256_add_epi8(_mm256_add_epi8(before_level, iota), _mm256_set1_epi8(static_cast<char>(32 * h)));
            const __m256i at = _mm256_sub_epi8(load(knots), zanfor::stretch(q, level, gain_twice));
            const __m256i next = _mm256_sub_epi8(load(knots + 1),
                                                 zanfor::stretch(_mm256_add_epi8(q, _mm256_set1_epi8(1)), level, gain_twice));
            const __m256i high = _mm256_and_si256(_mm256_slli_epi16(next, 4), _mm256_set1_epi8(static_cast<char>(0xF0)));
            store(lifts + 32 * h, _mm256_or_si256(at, high));
        }
        for (unsigned k = 0; k < kRows; ++k) {
            const auto row_at = [&](unsigned r) { return _mm_load_si128(reinterpret_cast<const __m128i*>(lifts + 16 * r)); };
            const __m128i row = k + 1 < kRows ? _mm_sub_epi8(row_at(k), row_at(k + 1)) : row_at(k);
            rows[k] = _mm256_broadcastsi128_si256(row);
        }
    }

    KnotPair operator()(__m256i q) const {
        const __m256i index = _mm256_adds_epu8(_mm256_subs_epu8(q, before_level), _mm256_set1_epi8(0x70));
        __m256i lifts = _mm256_shuffle_epi8(rows[0], index);
        for (unsigned k = 1; k < kRows; ++k) {
            const __m256i in_row = _mm256_sub_epi8(index, _mm256_set1_epi8(static_cast<char>(16 * k)));
            lifts = _mm256_add_epi8(lifts, _mm256_shuffle_epi8(rows[k], in_row));
        }
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        const __m256i next_q = _mm256_adds_epu8(q, _mm256_set1_epi8(1));
        return {_mm256_add_epi8(zanfor::stretch(q, level, gain_twice), _mm256_and_si256(lifts, nibble)),
                _mm256_add_epi8(zanfor::stretch(next_q, level, gain_twice),
                                _mm256_and_si256(_mm256_srli_epi16(lifts, 4), nibble))};
    }
};

// The interpolating write on 32 words a step. Their q = v >> s packed into
// 32 bytes (in the lane order of packus, which the unpacks undo) give both
// knots, m(q + 1) taken apart at q = 255, where m(256) = 256 is written as
// its high byte. kHigh: high-aligned words (shifted down and back up);
// kLimited: samples outside the limited range keep their value. A
// full-range sample always lies within the map. kBytes (every rise fits a
// signed byte, s <= 7): one vpmaddubsw of (r, 2^s) with (rise, m - 128)
// gives M - 2^(s+7), never saturated, instead of shifting m and
// multiplying words.
template <bool kHigh, bool kLimited, bool kBytes, typename Knots>
struct WordWrite {
    const Knots& knots;
    __m256i largest, fraction, flip, lowest, highest, weight, bias;
    __m128i low_bits, shift;

    WordWrite(const Knots& both_knots, const WordMap& map)
        : knots(both_knots),
          largest(_mm256_set1_epi16(static_cast<short>(map.coding.largest))),
          fraction(_mm256_set1_epi16(static_cast<short>((1u << map.coding.shift) - 1u))),
          // Unsigned bounds compared as signed after flipping the top bit.
          flip(_mm256_set1_epi16(static_cast<short>(0x8000))),
          lowest(_mm256_xor_si256(_mm256_set1_epi16(static_cast<short>(map.lowest)), flip)),
          highest(_mm256_xor_si256(_mm256_set1_epi16(static_cast<short>(map.highest)), flip)),
          weight(_mm256_set1_epi16(static_cast<short>((1u << (map.coding.shift + 8)) & 0xFFFFu))),
          bias(_mm256_set1_epi16(static_cast<short>((1u << (map.coding.shift + 7)) & 0xFFFFu))),
          low_bits(_mm_cvtsi32_si128(static_cast<int>(map.coding.low_bits))),
          shift(_mm_cvtsi32_si128(static_cast<int>(map.coding.shift))) {}

    // M from m(q) << s plus r times the rise (modulo 2^16, as the true value
    // lies in 0 .. 2^b - 1).
    __m256i interpolate(__m256i v, __m256i lo, __m256i hi) const {
        const __m256i r = _mm256_and_si256(v, fraction);
        return finish(v, _mm256_add_epi16(_mm256_sll_epi16(lo, shift), _mm256_mullo_epi16(r, _mm256_sub_epi16(hi, lo))));
    }

    // pairs: (rise, m - 128) as the low and high byte of each word.
    __m256i interpolate_bytes(__m256i v, __m256i pairs) const {
        const __m256i r_and_weight = _mm256_or_si256(_mm256_and_si256(v, fraction), weight);
        return finish(v, _mm256_add_epi16(_mm256_maddubs_epi16(r_and_weight, pairs), bias));
    }

    __m256i finish(__m256i v, __m256i m) const {
        if constexpr (kLimited) {
            const __m256i vs = _mm256_xor_si256(v, flip);
            const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi16(lowest, vs), _mm256_cmpgt_epi16(vs, highest));
            m = _mm256_blendv_epi8(m, v, outside);
        }
        return kHigh ? _mm256_sll_epi16(m, low_bits) : m;
    }

    // M of the words w[0] (0 to 15) and w[1] (16 to 31).
    void operator()(const __m256i w[2], __m256i out[2]) const {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i ones = _mm256_set1_epi8(-1);
        const __m256i v0 = kHigh ? _mm256_srl_epi16(w[0], low_bits) : _mm256_min_epu16(w[0], largest);
        const __m256i v1 = kHigh ? _mm256_srl_epi16(w[1], low_bits) : _mm256_min_epu16(w[1], largest);
        const __m256i q = _mm256_packus_epi16(_mm256_srl_epi16(v0, shift), _mm256_srl_epi16(v1, shift));
        const __m256i last = _mm256_cmpeq_epi8(q, ones);
        const KnotPair pair = knots(q);
        const __m256i at = pair.at, next = _mm256_andnot_si256(last, pair.next);
        if constexpr (kBytes) {
            // At q = 255 the rise is 256 - m(255), modulo 256 the byte 0 - m(255).
            const __m256i rise = _mm256_sub_epi8(next, at);
            const __m256i centred = _mm256_xor_si256(at, _mm256_set1_epi8(static_cast<char>(0x80)));
            out[0] = interpolate_bytes(v0, _mm256_unpacklo_epi8(rise, centred));
            out[1] = interpolate_bytes(v1, _mm256_unpackhi_epi8(rise, centred));
            return;
        }
        const __m256i carry = _mm256_abs_epi8(last);
        out[0] = interpolate(v0, _mm256_unpacklo_epi8(at, zero), _mm256_unpacklo_epi8(next, carry));
        out[1] = interpolate(v1, _mm256_unpackhi_epi8(at, zero), _mm256_unpackhi_epi8(next, carry));
    }
};

template <typename Write>
void map_word_row(const Write& write, uint16_t* row, uint32_t count, const WordMap& map, WrittenSamples written) {
    const __m256i gate = _mm256_set1_epi16(static_cast<short>(written.below));
    const __m256i ones = _mm256_set1_epi8(-1);
    // Each 128-bit half of a gated step is one group of 8 words.
    const auto open_groups = [&](__m256i w) {
        const __m256i qwords = nonzero_qwords(_mm256_subs_epu16(gate, w));
        return _mm256_or_si256(qwords, _mm256_shuffle_epi32(qwords, 0x4E));
    };
    const bool every = written.mask == nullptr && !written.gated;
    uint32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i w[2] = {load(row + i), load(row + i + 16)};
        __m256i mask0 = ones, mask1 = ones;
        if (written.mask != nullptr) {
            const __m256i bytes = load(written.mask + i);
            if (_mm256_testz_si256(bytes, bytes)) continue;
            mask0 = _mm256_cvtepi8_epi16(_mm256_castsi256_si128(bytes));
            mask1 = _mm256_cvtepi8_epi16(_mm256_extracti128_si256(bytes, 1));
        } else if (written.gated) {
            mask0 = open_groups(w[0]);
            mask1 = open_groups(w[1]);
            const __m256i any = _mm256_or_si256(mask0, mask1);
            if (_mm256_testz_si256(any, any)) continue;
        }
        __m256i out[2];
        write(w, out);
        if (every) {
            store(row + i, out[0]);
            store(row + i + 16, out[1]);
        } else {
            store(row + i, _mm256_blendv_epi8(w[0], out[0], mask0));
            store(row + i + 16, _mm256_blendv_epi8(w[1], out[1], mask1));
        }
    }
    map_words_c(row + i, count - i, map, written.from(i));
}

// Rises that fit a signed byte take the byte multiply-add (s <= 7).
template <bool kHigh, bool kLimited, typename Knots, typename Body>
void with_write_kind(const Knots& knots, const WordMap& map, Body& body) {
    if (map.rises_fit && map.coding.shift <= 7)
        body(WordWrite<kHigh, kLimited, true, Knots>(knots, map));
    else
        body(WordWrite<kHigh, kLimited, false, Knots>(knots, map));
}

template <typename Knots, typename Body>
void with_write_of(const Knots& knots, const WordMap& map, Body& body) {
    // A full-range map covers every sample: 0 .. 2^b - 1.
    const bool limited = map.lowest != 0 || map.highest != (256u << map.coding.shift) - 1u;
    const bool high = map.coding.low_bits != 0;
    if (high)
        limited ? with_write_kind<true, true>(knots, map, body) : with_write_kind<true, false>(knots, map, body);
    else
        limited ? with_write_kind<false, true>(knots, map, body) : with_write_kind<false, false>(knots, map, body);
}

// Calls body with the interpolating write of a word map's kind.
template <typename Body>
void with_word_write(const WordMap& map, Body&& body) {
    if (map.mode == 2 && StretchKnots::applies_to(map)) {
        const StretchKnots knots(map);
        return with_write_of(knots, map, body);
    }
    with_step_map(map.mode, map.level, map.gain, map.low.data(), [&](const auto& step) {
        const MappedKnots<std::decay_t<decltype(step)>> knots{step};
        with_write_of(knots, map, body);
    });
}

}  // namespace

void map_words_avx2(uint16_t* row, uint32_t count, const WordMap& map, WrittenSamples written) {
    // A gate above every word opens every group.
    if (written.gated && written.below > 0xFFFF) written = WrittenSamples{};
    with_word_write(map, [&](const auto& write) { map_word_row(write, row, count, map, written); });
}

namespace {

// Bands at k = 2 and 4, 32 bytes or words a step across every row of the
// band: a group is 8 view samples, 8 k frame columns, so a step holds whole
// groups (bytes: two or one; words: two or one), and the first row's open
// ones make the mask of every row.

// Whole steps; the rest, from a group's start, takes the portable band.
template <uint32_t kStep, typename Step>
void map_band_bytes_by(const Step& step, uint8_t* first_row, uint32_t count, const ByteMapping& map,
                       const GatedBand& band) {
    const __m256i limit = _mm256_set1_epi8(static_cast<char>(band.below));
    // The view's samples: the low byte of each word or dword.
    const __m256i view = kStep == 2 ? _mm256_set1_epi16(0xFF) : _mm256_set1_epi32(0xFF);
    uint32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        // v < below exactly where below - v (saturating) is not zero.
        const __m256i under = _mm256_and_si256(_mm256_subs_epu8(limit, load(first_row + i)), view);
        if (_mm256_testz_si256(under, under)) continue;
        uint8_t* row = first_row + i;
        if constexpr (kStep == 4) {
            for (uint32_t r = 0; r < band.rows; ++r, row += band.stride) store(row, step(load(row)));
        } else {
            // The 128-bit halves.
            const __m256i qwords = nonzero_qwords(under);
            const __m256i open = _mm256_or_si256(qwords, _mm256_shuffle_epi32(qwords, 0x4E));
            for (uint32_t r = 0; r < band.rows; ++r, row += band.stride) {
                const __m256i p = load(row);
                store(row, _mm256_blendv_epi8(p, step(p), open));
            }
        }
    }
    if (i < count) map_band_bytes_c(first_row + i, count - i, map, band.from(i));
}

template <uint32_t kStep, typename Write>
void map_band_words_by(const Write& write, uint16_t* first_row, uint32_t count, const WordMap& map,
                       const GatedBand& band) {
    const __m256i gate = _mm256_set1_epi16(static_cast<short>(band.below));
    // The view's samples: the low word of each dword or qword.
    const __m256i view = kStep == 2 ? _mm256_set1_epi32(0xFFFF) : _mm256_set1_epi64x(0xFFFF);
    const __m256i ones = _mm256_set1_epi8(-1), zero = _mm256_setzero_si256();
    uint32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i under0 = _mm256_and_si256(_mm256_subs_epu16(gate, load(first_row + i)), view);
        const __m256i under1 = _mm256_and_si256(_mm256_subs_epu16(gate, load(first_row + i + 16)), view);
        __m256i open0 = ones, open1 = ones;
        if constexpr (kStep == 4) {
            const __m256i any = _mm256_or_si256(under0, under1);
            if (_mm256_testz_si256(any, any)) continue;
        } else {
            const bool shut0 = _mm256_testz_si256(under0, under0) != 0, shut1 = _mm256_testz_si256(under1, under1) != 0;
            if (shut0 && shut1) continue;
            open0 = shut0 ? zero : ones;
            open1 = shut1 ? zero : ones;
        }
        auto* row = reinterpret_cast<uint8_t*>(first_row + i);
        for (uint32_t r = 0; r < band.rows; ++r, row += band.stride) {
            auto* at = reinterpret_cast<uint16_t*>(row);
            const __m256i w[2] = {load(at), load(at + 16)};
            __m256i out[2];
            write(w, out);
            store(at, _mm256_blendv_epi8(w[0], out[0], open0));
            store(at + 16, _mm256_blendv_epi8(w[1], out[1], open1));
        }
    }
    if (i < count) map_band_words_c(first_row + i, count - i, map, band.from(i));
}

}  // namespace

void map_band_bytes_avx2(uint8_t* first_row, uint32_t count, const ByteMapping& map, const GatedBand& band) {
    if (band.below > 255 || (band.step != 2 && band.step != 4))
        return map_band_bytes_through_mask(first_row, count, map, band, gate_mask_bytes_avx2, map_bytes_avx2);
    with_step_map(map.mode, map.level, map.gain, map.table, [&](const auto& step) {
        band.step == 2 ? map_band_bytes_by<2>(step, first_row, count, map, band)
                       : map_band_bytes_by<4>(step, first_row, count, map, band);
    });
}

void map_band_words_avx2(uint16_t* first_row, uint32_t count, const WordMap& map, const GatedBand& band) {
    if (band.below > 0xFFFF || (band.step != 2 && band.step != 4))
        return map_band_words_through_mask(first_row, count, map, band, gate_mask_words_avx2, map_words_avx2);
    with_word_write(map, [&](const auto& write) {
        band.step == 2 ? map_band_words_by<2>(write, first_row, count, map, band)
                       : map_band_words_by<4>(write, first_row, count, map, band);
    });
}

}  // namespace zanfor::stream
