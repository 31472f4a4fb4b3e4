// SPDX-License-Identifier: BSD-2-Clause
// Packed 4:2:2 frames (YUY2, YVYU, UYVY) hold every luma sample in every
// second byte of a row: the filter copies them into a plane of its own for
// the library and back.
#pragma once

#include <cstdint>
#include <vector>

namespace zanfor_obs {

class PackedLuma {
public:
    // Copies the luma of a width x height packed frame into the plane.
    void gather(const uint8_t *packed, uint32_t linesize, uint32_t luma_offset, uint32_t width,
                uint32_t height);
    // Writes the plane's samples back over the luma bytes of the same frame.
    void scatter(uint8_t *packed, uint32_t linesize, uint32_t luma_offset) const;

    uint8_t *plane() { return samples_.data(); }
    uint32_t stride() const { return width_; }

private:
    std::vector<uint8_t> samples_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

} // namespace zanfor_obs
