// SPDX-License-Identifier: BSD-2-Clause
#include "rgb_luma.h"

namespace zanfor::media {
namespace {

uint8_t clamp_sample(int value) { return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value)); }

}  // namespace

void luma_from_pixels(const uint8_t* pixels, std::size_t count, uint32_t channels, uint8_t* luma) {
    if (channels < 3) {
        for (std::size_t i = 0; i < count; ++i) luma[i] = pixels[i * channels];
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + i * channels;
        luma[i] = bt601_luma(p[0], p[1], p[2]);
    }
}

void apply_luma(uint8_t* pixels, std::size_t count, uint32_t channels, const uint8_t* new_luma) {
    if (channels < 3) {
        for (std::size_t i = 0; i < count; ++i) pixels[i * channels] = new_luma[i];
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        uint8_t* p = pixels + i * channels;
        const int change = int{new_luma[i]} - bt601_luma(p[0], p[1], p[2]);
        if (change == 0) continue;
        for (int c = 0; c < 3; ++c) p[c] = clamp_sample(p[c] + change);
    }
}

}  // namespace zanfor::media
