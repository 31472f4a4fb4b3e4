// SPDX-License-Identifier: BSD-2-Clause
// Luma of RGB pictures: Y' of BT.601 Y'CbCr, full range. Cb and Cr are kept
// at full precision rather than rounded to 8 bits, so when the luma of a
// pixel changes by d, its R, G and B each change by d (clamped to 0..255),
// and a pixel whose luma does not change keeps its exact colour.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zanfor::media {

// Y' = 0.299 R + 0.587 G + 0.114 B, rounded, in 16-bit fixed point; for
// 16-bit samples too (65536 x 65535 + 32768 fits in 32 bits).
template <typename Sample>
constexpr Sample bt601_luma(Sample r, Sample g, Sample b) {
    return static_cast<Sample>((19595u * r + 38470u * g + 7471u * b + 32768u) >> 16);
}

// luma[i] from pixel i of an interleaved picture of 2 (grey + alpha), 3 or
// 4 channels; alpha is ignored. For 8-bit or 16-bit samples.
void luma_from_pixels(const uint8_t* pixels, std::size_t count, uint32_t channels, uint8_t* luma);
void luma_from_pixels(const uint16_t* pixels, std::size_t count, uint32_t channels, uint16_t* luma);

// Moves each pixel's colour by the change from its current luma to
// new_luma[i] (clamped to the samples' range); alpha is left as it is.
void apply_luma(uint8_t* pixels, std::size_t count, uint32_t channels, const uint8_t* new_luma);
void apply_luma(uint16_t* pixels, std::size_t count, uint32_t channels, const uint16_t* new_luma);

}  // namespace zanfor::media
