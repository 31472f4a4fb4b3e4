// SPDX-License-Identifier: BSD-2-Clause
#include "frame_geometry.h"

#include <array>

#include "media_error.h"
#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

namespace zanfor::media {
namespace {

// Turns a picture size and chroma layout into byte counts per plane, and refuses sizes that the
// stream layer does not take. The size methods look their layout up in one constant table, so a
// layout's divisors, plane counts and message name are kept in a single row.
struct Layout {
    ChromaLayout chroma;
    const char* name;
    uint32_t width_divisor, height_divisor;  // of each chroma plane
    uint32_t chroma_planes;
    uint32_t full_extra_planes;  // full-resolution planes after the chroma (alpha)
};

constexpr std::array<Layout, 6> kLayouts{{
    {ChromaLayout::k420, "4:2:0", 2, 2, 2, 0},
    {ChromaLayout::k422, "4:2:2", 2, 1, 2, 0},
    {ChromaLayout::k411, "4:1:1", 4, 1, 2, 0},
    {ChromaLayout::k444, "4:4:4", 1, 1, 2, 0},
    {ChromaLayout::k444Alpha, "4:4:4 with alpha", 1, 1, 2, 1},
    {ChromaLayout::kMono, "grey", 1, 1, 0, 0},
}};

// A value without a row falls back to the last one, grey, so the grey row has to stay at the end
// of the table.
const Layout& layout_of(ChromaLayout chroma) {
    for (const Layout& layout : kLayouts)
        if (layout.chroma == chroma) return layout;
    return kLayouts.back();
}

// Widened before the addition, so a size near the 32-bit limit cannot wrap.
std::size_t rounded_up(uint32_t size, uint32_t divisor) { return (std::size_t{size} + divisor - 1) / divisor; }

}  // namespace

// For 353 x 145 at 4:2:2 and 10 bits: 2 planes x 177 x 145 x 2 bytes = 102660. Grey has no chroma
// planes, which makes the product 0.
std::size_t FrameGeometry::chroma_bytes() const {
    const Layout& layout = layout_of(chroma);
    return layout.chroma_planes * rounded_up(width, layout.width_divisor) * rounded_up(height, layout.height_divisor) *
           sample_bytes();
}

std::size_t FrameGeometry::extra_bytes() const { return layout_of(chroma).full_extra_planes * luma_bytes(); }

const char* chroma_name(ChromaLayout chroma) { return layout_of(chroma).name; }

void check_geometry(const FrameGeometry& geometry, const std::string& source) {
    // Both ends of the range are accepted.
    if (geometry.width < ENHANCE_MIN_WIDTH || geometry.width > ZANFOR_STREAM_MAX_WIDTH ||
        geometry.height < ENHANCE_MIN_HEIGHT || geometry.height > ZANFOR_STREAM_MAX_HEIGHT) {
        throw MediaError(source + ": frame size " + std::to_string(geometry.width) + "x" +
                         std::to_string(geometry.height) + " is outside the accepted range " +
                         std::to_string(ENHANCE_MIN_WIDTH) + "x" + std::to_string(ENHANCE_MIN_HEIGHT) + " to " +
                         std::to_string(ZANFOR_STREAM_MAX_WIDTH) + "x" + std::to_string(ZANFOR_STREAM_MAX_HEIGHT) +
                         "; scale it into that range first (for example ffmpeg -vf scale=3840:-2)");
    }
}

}  // namespace zanfor::media
