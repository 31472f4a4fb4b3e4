// SPDX-License-Identifier: BSD-2-Clause
#include "packed_luma.h"

#include <cstddef>

namespace zanfor_obs {

void PackedLuma::gather(const uint8_t *packed, uint32_t linesize, uint32_t luma_offset,
                        uint32_t width, uint32_t height)
{
    width_ = width;
    height_ = height;
    // Grows once per new frame size, then stays.
    samples_.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t *row = packed + static_cast<size_t>(y) * linesize + luma_offset;
        uint8_t *out = samples_.data() + static_cast<size_t>(y) * width;
        for (uint32_t x = 0; x < width; ++x)
            out[x] = row[2 * static_cast<size_t>(x)];
    }
}

void PackedLuma::scatter(uint8_t *packed, uint32_t linesize, uint32_t luma_offset) const
{
    // Locals, not members: a byte store could alias a member, and the loop
    // whose bound might change under it is not vectorised.
    const uint32_t width = width_;
    const uint32_t height = height_;
    const uint8_t *samples = samples_.data();
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t *row = packed + static_cast<size_t>(y) * linesize + luma_offset;
        const uint8_t *in = samples + static_cast<size_t>(y) * width;
        for (uint32_t x = 0; x < width; ++x)
            row[2 * static_cast<size_t>(x)] = in[x];
    }
}

} // namespace zanfor_obs
