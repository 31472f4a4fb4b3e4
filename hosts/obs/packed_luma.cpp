// SPDX-License-Identifier: BSD-2-Clause
#include "packed_luma.h"

#include <cstddef>

#include "packed_422_luma.h"

namespace zanfor_obs {

void PackedLuma::gather(const uint8_t *packed, uint32_t linesize, uint32_t luma_offset,
                        uint32_t width, uint32_t height)
{
    // Kept for scatter, which takes no size of its own: gather must run first, on the same frame.
    width_ = width;
    height_ = height;
    // Grows once per new frame size, then stays.
    samples_.resize(static_cast<size_t>(width) * height);
    // The plane's rows are packed tight, so width serves as both its stride and its row length.
    zanfor_packed_luma_gather(packed, linesize, luma_offset, samples_.data(), width, width, height);
}

void PackedLuma::scatter(uint8_t *packed, uint32_t linesize, uint32_t luma_offset) const
{
    zanfor_packed_luma_scatter(packed, linesize, luma_offset, samples_.data(), width_, width_, height_);
}

} // namespace zanfor_obs
