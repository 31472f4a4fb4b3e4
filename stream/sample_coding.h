// SPDX-License-Identifier: BSD-2-Clause
// How a frame's samples are read into the 8-bit values it is judged by and
// how the 8-bit map is written back at the frame's own depth and range.
//
// Depth b > 8 (s = b - 8): the judged value of a sample v is v >> s, and
// the map m is applied by exact interpolation between its knots,
//   M(v) = (m(q) << s) + r * (m(q + 1) - m(q)),  q = v >> s, r = v - (q << s),
// with m(256) = 256. Modulo 2^16 this is exact: the true value lies in
// 0 .. 2^b - 1.
//
// Limited range: the judged value of an 8-bit value q is its full-range
// equivalent u(q) = round((q - 16) * 255 / 219), clamped to 0..255; the
// map for q in 16..235 is 16 + round(m(u(q)) * 219 / 255), and q outside
// 16..235 keeps its value. At depth b the bounds are 16 << s and 235 << s
// and the interpolation runs between the knots of that limited map.
#pragma once

#include <array>
#include <cstdint>

#include "zanfor_stream.h"

namespace zanfor::stream {

using ByteMap = std::array<uint8_t, 256>;

// Where a b-bit sample sits in its word and how the word reads back.
struct WordCoding {
    uint32_t low_bits;  // 16 - b for high-aligned words, else 0
    uint16_t largest;   // words above this read as this: 2^b - 1 low-aligned, 0xFFFF high
    uint32_t shift;     // s = b - 8

    // The sample a word holds.
    constexpr uint32_t sample(uint16_t word) const {
        return static_cast<uint32_t>(word < largest ? word : largest) >> low_bits;
    }
    // The 8-bit value q = v >> s.
    constexpr uint32_t byte_of(uint16_t word) const { return sample(word) >> shift; }
};

constexpr WordCoding word_coding(uint32_t bits, ZanforAlignment alignment) {
    const bool high = alignment == ZANFOR_ALIGN_HIGH && bits < 16;
    return WordCoding{high ? 16u - bits : 0u, static_cast<uint16_t>(high ? 0xFFFFu : (1u << bits) - 1u),
                      bits - 8u};
}

// u(q), the full-range equivalent of a limited-range 8-bit value.
constexpr uint8_t full_from_limited(uint32_t q) {
    if (q <= 16) return 0;
    if (q >= 235) return 255;
    // 255 / 219 = 85 / 73; no value lies halfway, so adding 36 rounds.
    return static_cast<uint8_t>((85u * (q - 16u) + 36u) / 73u);
}

// 16 + round(m * 219 / 255), the limited-range value of a full-range one.
constexpr uint8_t limited_from_full(uint32_t m) { return static_cast<uint8_t>(16u + (73u * m + 42u) / 85u); }

inline constexpr uint32_t kLimitedBlack = 16, kLimitedWhite = 235;

// The value each judged 8-bit value is read as: itself at full range, u(q)
// at limited range.
ByteMap judged_values(ZanforRange range);

// The map written to 8-bit samples, from the map m of the judged values.
ByteMap written_map(const uint8_t judged_map[256], ZanforRange range);

// Everything the interpolating write needs for words of one coding.
struct WordMap {
    std::array<uint16_t, 257> knots;  // the written 8-bit map, and 256 past its end
    // The same knots as bytes for the vector paths' look-ups: m(q), and
    // m(q + 1) but at q = 255, where it is 256 and no byte.
    std::array<uint8_t, 256> low, next;
    // m(q + 1) - m(q) as signed bytes (m(256) = 256), for paths that
    // interpolate with byte multiplies; usable only when every rise fits.
    std::array<int8_t, 256> rise;
    bool rises_fit = false;
    WordCoding coding;
    uint32_t lowest, highest;  // samples outside [lowest, highest] keep their value
    // When the knots are the library's map of one mode (full range), that
    // mode and its parameters as ByteMapping carries them, so that a path
    // may compute m(q) instead of looking it up; mode 0: the knots only.
    uint32_t mode = 0;
    uint8_t level = 0;
    int32_t gain = 0;

    constexpr uint32_t value(uint32_t v) const {
        if (v < lowest || v > highest) return v;
        const uint32_t q = v >> coding.shift, r = v - (q << coding.shift);
        return ((uint32_t{knots[q]} << coding.shift) + r * (uint32_t{knots[q + 1]} - knots[q])) & 0xFFFFu;
    }
    // The word written for a word read.
    constexpr uint16_t word(uint16_t w) const {
        return static_cast<uint16_t>(value(coding.sample(w)) << coding.low_bits);
    }
};

WordMap word_map(const ByteMap& written, WordCoding coding, ZanforRange range);

// The least sample whose judged value is at or above `judged`: a mode-1
// group opens when one of its samples is below this.
uint32_t first_sample_judged_at_least(uint32_t judged, WordCoding coding, ZanforRange range);

}  // namespace zanfor::stream
