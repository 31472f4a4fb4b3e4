// SPDX-License-Identifier: BSD-2-Clause
// AVX-512 (F, BW, VL, VBMI): 64 bytes or 32 words a step. Maps are looked
// up with byte permutes over 128 entries; every-other-sample views (k = 2,
// 3840 x 2160 and its like) are gathered with two-register permutes;
// masked loads and stores do the row ends, so nothing past a row is read
// or written. Mode 1's bands at k = 2 and 4 (3840 x 2160, 7680 x 4320)
// are written in one pass; the other decimations by 3 to 5 are rare and
// take the portable loop or the mask.
#include "x86/immintrin_avx512.h"

#include <array>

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

// Whether map[p] = p for every p >= 128 (a dark curve whose threshold is at
// most 128 in its judged values): the upper half is then not looked up.
bool upper_half_identity(const uint8_t* table) {
    alignas(64) static constexpr auto kUpper = [] {
        std::array<uint8_t, 128> upper{};
        for (unsigned i = 0; i < 128; ++i) upper[i] = static_cast<uint8_t>(128 + i);
        return upper;
    }();
    const __mmask64 low = _mm512_cmpneq_epu8_mask(_mm512_loadu_si512(table + 128), _mm512_load_si512(kUpper.data()));
    const __mmask64 high =
        _mm512_cmpneq_epu8_mask(_mm512_loadu_si512(table + 192), _mm512_load_si512(kUpper.data() + 64));
    return (low | high) == 0;
}

// Gated steps write only their open groups with a store masked per group
// of 8, as the library's rewrite does: no branch on the picture. Masked
// steps store whole steps, the unwritten bytes blended back. The row's end
// takes the portable loop, from a group's start.
template <bool kUpperIdentity>
void map_bytes_with(uint8_t* row, uint32_t count, const ByteMapping& map, WrittenSamples written) {
    const ByteMap512 lookup(map.table);
    const __m512i gate = _mm512_set1_epi8(static_cast<char>(written.below));
    uint32_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i p = _mm512_loadu_si512(row + i);
        if (written.gated) {
            // Nonzero bytes where p < gate; a group opens when one is.
            const __m512i below = _mm512_subs_epu8(gate, p);
            _mm512_mask_storeu_epi64(row + i, _mm512_test_epi64_mask(below, below), look_up<kUpperIdentity>(lookup, p));
            continue;
        }
        const __mmask64 m = written_bytes(written, i, ~__mmask64{0});
        if (m == 0) continue;
        _mm512_storeu_si512(row + i, _mm512_mask_blend_epi8(m, p, look_up<kUpperIdentity>(lookup, p)));
    }
    if (i < count) map_bytes_c(row + i, count - i, map, written.from(i));
}

}  // namespace

void map_bytes_avx512(uint8_t* row, uint32_t count, const ByteMapping& map, WrittenSamples written) {
    if (written.gated && written.below > 255) written = WrittenSamples{};  // every group opens
    if (upper_half_identity(map.table))
        map_bytes_with<true>(row, count, map, written);
    else
        map_bytes_with<false>(row, count, map, written);
}

namespace {

// One bit per sample: set for the samples of every group of kWidth (8, or
// 8 k in a band) that has a bit set in `bits`.
template <unsigned kWidth>
inline uint64_t whole_groups(uint64_t bits) {
    constexpr uint64_t kLane = kWidth == 64 ? ~uint64_t{0} : (uint64_t{1} << kWidth) - 1u;
    constexpr uint64_t kLow = ~uint64_t{0} / kLane * (kLane >> 1);
    // The top bit of a lane set when any of its bits is; no carry leaves a lane.
    const uint64_t any = (((bits & kLow) + kLow) | bits) & ~kLow;
    return (any >> (kWidth - 1)) * kLane;
}

// 64 words of a row from `at`, n <= 64 of them in the row: whole steps
// load and store whole, the row's end masked, so that nothing past it is
// read or written.
struct WordStep {
    uint16_t* at;
    uint32_t n;
    __mmask32 held[2];
    __m512i w[2];

    WordStep(uint16_t* row, uint32_t count)
        : at(row), n(count), held{first_words(count), first_words(count > 32 ? count - 32 : 0)} {
        for (unsigned j = 0; j < 2; ++j)
            w[j] = whole() ? _mm512_loadu_si512(at + 32 * j) : _mm512_maskz_loadu_epi16(held[j], at + 32 * j);
    }
    bool whole() const { return n == 64; }

    // One bit per word: the step's words in the row.
    uint64_t words() const { return whole() ? ~uint64_t{0} : _cvtmask64_u64(_mm512_kunpackd(held[1], held[0])); }
    // The words whose mask byte is set.
    uint64_t masked(const uint8_t* mask) const {
        return _cvtmask64_u64(_mm512_movepi8_mask(whole() ? _mm512_loadu_si512(mask)
                                                          : _mm512_maskz_loadu_epi8(first_bytes(n), mask)));
    }
    // The words below the gate among those of `samples`.
    uint64_t below(__m512i gate, uint64_t samples = ~uint64_t{0}) const {
        const auto half = [&](unsigned j) {
            return _mm512_mask_cmplt_epu16_mask(held[j] & static_cast<__mmask32>(samples >> (32 * j)), w[j], gate);
        };
        return _cvtmask64_u64(_mm512_kunpackd(half(1), half(0)));
    }
    // The words of the groups of 8 from `at` that hold a word below the gate.
    uint64_t open_groups(__m512i gate) const { return whole_groups<8>(below(gate)); }
};

// How M(v) is made: from m(q) and m(q + 1) as words; or, when every rise
// m(q + 1) - m(q) fits a signed byte, by one byte multiply-add giving all
// of it (s <= 7) or r times the rise, to which m(q) << 8 is added (s = 8).
enum class Interpolation { kWords, kByteRises, kByteRises16 };

// The interpolating write, 64 words a step: q of both halves packed in one
// byte vector, so that one set of look-ups serves all 64.
// kHigh: high-aligned words (shifted down and back up); kLimited: samples
// outside the limited range keep their value (a full-range map covers
// every sample, so its range is not tested).
template <bool kHigh, bool kLimited, Interpolation kHow>
struct WordMap512 {
    static constexpr bool kByteRise = kHow != Interpolation::kWords;

    // kByteRise: m(q) - 128 and the rises; else m(q) and the low byte of
    // m(q + 1) (0 at q = 255, where m(256) = 256).
    __m512i first[4], second[4];
    __m512i largest, lowest, highest, fraction, weight, bias;
    __m128i low_bits, shift;

    explicit WordMap512(const WordMap& map)
        : largest(_mm512_set1_epi16(static_cast<short>(map.coding.largest))),
          lowest(_mm512_set1_epi16(static_cast<short>(map.lowest))),
          highest(_mm512_set1_epi16(static_cast<short>(map.highest))),
          fraction(_mm512_set1_epi16(static_cast<short>((1u << map.coding.shift) - 1u))),
          weight(_mm512_set1_epi16(static_cast<short>(1u << (map.coding.shift + 8)))),
          bias(_mm512_set1_epi16(static_cast<short>(128u << map.coding.shift))),
          low_bits(_mm_cvtsi32_si128(static_cast<int>(map.coding.low_bits))),
          shift(_mm_cvtsi32_si128(static_cast<int>(map.coding.shift))) {
        const __m512i flip = _mm512_set1_epi8(static_cast<char>(0x80));
        for (unsigned h = 0; h < 4; ++h) {
            const __m512i knots = _mm512_loadu_si512(map.low.data() + 64 * h);
            first[h] = kByteRise ? _mm512_xor_si512(knots, flip) : knots;
            second[h] = _mm512_loadu_si512(kByteRise ? static_cast<const void*>(map.rise.data() + 64 * h)
                                                     : static_cast<const void*>(map.next.data() + 64 * h));
        }
        if constexpr (!kByteRise) second[3] = _mm512_mask_mov_epi8(second[3], __mmask64{1} << 63, _mm512_setzero_si512());
    }

    static __m512i look_up(const __m512i* table, __m512i q, __mmask64 upper) {
        return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(table[0], q, table[1]),
                                      _mm512_permutex2var_epi8(table[2], q, table[3]));
    }

    __m512i sample(__m512i w) const { return kHigh ? _mm512_srl_epi16(w, low_bits) : _mm512_min_epu16(w, largest); }

    // M(v) of samples v[0] (words 0 to 31) and v[1] (32 to 63).
    void interpolate(const __m512i v[2], __m512i m[2]) const {
        // Packed by lanes: lane L holds q of words 8L .. 8L + 7 of v[0], then
        // of v[1]; unpacking the looked-up bytes puts them back in order.
        const __m512i q = _mm512_packus_epi16(_mm512_srl_epi16(v[0], shift), _mm512_srl_epi16(v[1], shift));
        const __mmask64 upper = _mm512_movepi8_mask(q);
        const __m512i a = look_up(first, q, upper), b = look_up(second, q, upper);
        if constexpr (kByteRise) {
            // Words (rise, m - 128) times (r, 2^s): r rise + 2^s (m - 128) =
            // M - 2^(s + 7), within +-2^14, so never saturated. At s = 8 the
            // weight is 0, r rise within +-2^15, and (m - 128) << 8 taken
            // from the pair's high byte, 2^15 added.
            const __m512i pairs[2] = {_mm512_unpacklo_epi8(b, a), _mm512_unpackhi_epi8(b, a)};
            for (unsigned j = 0; j < 2; ++j) {
                const __m512i r_and_weight = _mm512_ternarylogic_epi32(v[j], fraction, weight, 0xEA);  // (v & f) | w
                const __m512i products = _mm512_maddubs_epi16(r_and_weight, pairs[j]);
                if constexpr (kHow == Interpolation::kByteRises)
                    m[j] = _mm512_add_epi16(products, bias);
                else  // f = 0xFF, bias = 0x8000: (pair & ~f) ^ bias
                    m[j] = _mm512_add_epi16(products, _mm512_ternarylogic_epi32(pairs[j], fraction, bias, 0x9A));
            }
        } else {
            // The high byte of m(256) = 256.
            const __m512i top = _mm512_maskz_mov_epi8(_mm512_cmpeq_epi8_mask(q, _mm512_set1_epi8(-1)), _mm512_set1_epi8(1));
            const __m512i zero = _mm512_setzero_si512();
            const __m512i lo[2] = {_mm512_unpacklo_epi8(a, zero), _mm512_unpackhi_epi8(a, zero)};
            const __m512i hi[2] = {_mm512_unpacklo_epi8(b, top), _mm512_unpackhi_epi8(b, top)};
            // Modulo 2^16, as the true value lies in 0 .. 2^b - 1.
            for (unsigned j = 0; j < 2; ++j)
                m[j] = _mm512_add_epi16(_mm512_sll_epi16(lo[j], shift),
                                        _mm512_mullo_epi16(_mm512_and_si512(v[j], fraction), _mm512_sub_epi16(hi[j], lo[j])));
        }
    }

    // The step's words mapped where `written` has their bit, the others
    // left as they were.
    void write(const WordStep& step, uint64_t written) const {
        const __m512i v[2] = {sample(step.w[0]), sample(step.w[1])};
        __m512i m[2];
        interpolate(v, m);
        for (unsigned j = 0; j < 2; ++j) {
            const auto k = static_cast<__mmask32>(written >> (32 * j));
            if constexpr (kLimited) {
                const __mmask32 inside = _mm512_cmpge_epu16_mask(v[j], lowest) & _mm512_cmple_epu16_mask(v[j], highest);
                m[j] = _mm512_mask_mov_epi16(v[j], inside, m[j]);
            }
            const __m512i out = kHigh ? _mm512_mask_sll_epi16(step.w[j], k, m[j], low_bits)
                                      : _mm512_mask_mov_epi16(step.w[j], k, m[j]);
            if (step.whole())
                _mm512_storeu_si512(step.at + 32 * j, out);
            else
                _mm512_mask_storeu_epi16(step.at + 32 * j, k & step.held[j], out);
        }
    }
};

template <typename Map>
void map_words_with(const Map& m, uint16_t* row, uint32_t count, WrittenSamples written) {
    const __m512i gate = _mm512_set1_epi16(static_cast<short>(written.below));
    const auto map_step = [&](uint32_t i, uint32_t n) {
        const WordStep step(row + i, n);
        const uint64_t write = written.gated            ? step.open_groups(gate)
                               : written.mask != nullptr ? step.masked(written.mask + i)
                                                         : step.words();
        if (write != 0) m.write(step, write);
    };
    uint32_t i = 0;
    for (; i + 64 <= count; i += 64) map_step(i, 64);
    if (i < count) map_step(i, count - i);
}

template <bool kHigh, bool kLimited, typename Body>
void with_interpolation(const WordMap& map, Body& body) {
    if (!map.rises_fit)
        body(WordMap512<kHigh, kLimited, Interpolation::kWords>(map));
    else if (map.coding.shift <= 7)
        body(WordMap512<kHigh, kLimited, Interpolation::kByteRises>(map));
    else
        body(WordMap512<kHigh, kLimited, Interpolation::kByteRises16>(map));
}

// body(m) with the interpolating write of map's kind.
template <typename Body>
void with_word_map(const WordMap& map, Body body) {
    // A full-range map covers every sample: 0 .. 2^b - 1.
    const bool limited = map.lowest != 0 || map.highest != (256u << map.coding.shift) - 1u;
    const bool high = map.coding.low_bits != 0;
    if (high)
        limited ? with_interpolation<true, true>(map, body) : with_interpolation<true, false>(map, body);
    else
        limited ? with_interpolation<false, true>(map, body) : with_interpolation<false, false>(map, body);
}

}  // namespace

void map_words_avx512(uint16_t* row, uint32_t count, const WordMap& map, WrittenSamples written) {
    if (written.gated && written.below > 0xFFFF) written = WrittenSamples{};
    with_word_map(map, [&](const auto& m) { map_words_with(m, row, count, written); });
}

namespace {

// Bands at k = 2 and 4, a step of 64 samples across every row of the band:
// a group is 8 view samples, 8 k frame columns, so a step holds whole
// groups, and the first row's open ones make the mask of every row.

// Every k-th sample of a step: the view's.
template <uint32_t kStep>
constexpr uint64_t kViewSamples = kStep == 2 ? 0x5555555555555555u : 0x1111111111111111u;

// Whole steps; the rest, from a group's start, takes the portable band.
template <uint32_t kStep>
void map_band_bytes_by(uint8_t* first_row, uint32_t count, const ByteMapping& map, const GatedBand& band) {
    const ByteMap512 lookup(map.table);
    const __m512i gate = _mm512_set1_epi8(static_cast<char>(band.below));
    uint32_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i first = _mm512_loadu_si512(first_row + i);
        const uint64_t below = _cvtmask64_u64(_mm512_mask_cmplt_epu8_mask(kViewSamples<kStep>, first, gate));
        const __mmask64 open = _cvtu64_mask64(whole_groups<8 * kStep>(below));
        if (open == 0) continue;
        _mm512_storeu_si512(first_row + i, _mm512_mask_blend_epi8(open, first, look_up(lookup, first)));
        uint8_t* row = first_row + i;
        for (uint32_t r = 1; r < band.rows; ++r) {
            row += band.stride;
            const __m512i p = _mm512_loadu_si512(row);
            _mm512_storeu_si512(row, _mm512_mask_blend_epi8(open, p, look_up(lookup, p)));
        }
    }
    if (i < count) map_band_bytes_c(first_row + i, count - i, map, band.from(i));
}

template <uint32_t kStep, typename Map>
void map_band_words_by(const Map& m, uint16_t* first_row, uint32_t count, const WordMap& map, const GatedBand& band) {
    const __m512i gate = _mm512_set1_epi16(static_cast<short>(band.below));
    uint32_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const WordStep first(first_row + i, 64);
        const uint64_t open = whole_groups<8 * kStep>(first.below(gate, kViewSamples<kStep>));
        if (open == 0) continue;
        m.write(first, open);
        auto* row = reinterpret_cast<uint8_t*>(first_row + i);
        for (uint32_t r = 1; r < band.rows; ++r) {
            row += band.stride;
            m.write(WordStep(reinterpret_cast<uint16_t*>(row), 64), open);
        }
    }
    if (i < count) map_band_words_c(first_row + i, count - i, map, band.from(i));
}

}  // namespace

void map_band_bytes_avx512(uint8_t* first_row, uint32_t count, const ByteMapping& map, const GatedBand& band) {
    if (band.below > 255 || (band.step != 2 && band.step != 4))
        return map_band_bytes_through_mask(first_row, count, map, band, gate_mask_bytes_avx512, map_bytes_avx512);
    band.step == 2 ? map_band_bytes_by<2>(first_row, count, map, band) : map_band_bytes_by<4>(first_row, count, map, band);
}

void map_band_words_avx512(uint16_t* first_row, uint32_t count, const WordMap& map, const GatedBand& band) {
    if (band.below > 0xFFFF || (band.step != 2 && band.step != 4))
        return map_band_words_through_mask(first_row, count, map, band, gate_mask_words_avx512, map_words_avx512);
    with_word_map(map, [&](const auto& m) {
        band.step == 2 ? map_band_words_by<2>(m, first_row, count, map, band)
                       : map_band_words_by<4>(m, first_row, count, map, band);
    });
}

}  // namespace zanfor::stream
