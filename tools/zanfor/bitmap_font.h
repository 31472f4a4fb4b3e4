// SPDX-License-Identifier: BSD-2-Clause
// A 5 x 7 dot font for labels: digits, letters and a few signs.
#pragma once

#include <array>
#include <cstdint>

namespace zanfor::cli {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;

// Rows from the top; bit 4 is the leftmost dot. Unknown characters are blank.
std::array<uint8_t, kGlyphHeight> glyph(char c);

}  // namespace zanfor::cli
