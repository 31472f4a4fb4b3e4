// SPDX-License-Identifier: BSD-2-Clause
#include "rgb_luma.h"

#include <limits>

namespace zanfor::media {
namespace {

// Luma is read out of interleaved pixels, and a changed luma is later worked back into them. The
// templates hold the arithmetic once, and the 8- and 16-bit overloads only choose the sample type.
// apply computes the current luma again with the formula luma_of used, so the caller need not keep
// the old luma.
template <typename Sample>
Sample clamp_sample(long value) {
    constexpr long top = std::numeric_limits<Sample>::max();
    return static_cast<Sample>(value < 0 ? 0 : (value > top ? top : value));
}

template <typename Sample>
void luma_of(const Sample* pixels, std::size_t count, uint32_t channels, Sample* luma) {
    // With fewer than 3 channels, the first sample of each pixel is the grey value and so the luma
    // itself.
    if (channels < 3) {
        for (std::size_t i = 0; i < count; ++i) luma[i] = pixels[i * channels];
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Sample* p = pixels + i * channels;
        luma[i] = bt601_luma<Sample>(p[0], p[1], p[2]);
    }
}

template <typename Sample>
void apply(Sample* pixels, std::size_t count, uint32_t channels, const Sample* new_luma) {
    if (channels < 3) {
        for (std::size_t i = 0; i < count; ++i) pixels[i * channels] = new_luma[i];
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        Sample* p = pixels + i * channels;
        const long change = long{new_luma[i]} - long{bt601_luma<Sample>(p[0], p[1], p[2])};
        if (change == 0) continue;
        // Clamping can leave the pixel short of new_luma: (250, 100, 100) has luma 145, and asking
        // for 165 gives (255, 120, 120), whose luma is 160.
        for (int c = 0; c < 3; ++c) p[c] = clamp_sample<Sample>(p[c] + change);
    }
}

}  // namespace

void luma_from_pixels(const uint8_t* pixels, std::size_t count, uint32_t channels, uint8_t* luma) {
    luma_of(pixels, count, channels, luma);
}
void luma_from_pixels(const uint16_t* pixels, std::size_t count, uint32_t channels, uint16_t* luma) {
    luma_of(pixels, count, channels, luma);
}
void apply_luma(uint8_t* pixels, std::size_t count, uint32_t channels, const uint8_t* new_luma) {
    apply(pixels, count, channels, new_luma);
}
void apply_luma(uint16_t* pixels, std::size_t count, uint32_t channels, const uint16_t* new_luma) {
    apply(pixels, count, channels, new_luma);
}

}  // namespace zanfor::media
