// SPDX-License-Identifier: BSD-2-Clause
#include "frame_geometry.h"

#include "tool_error.h"
#include "zanfor_rizazeridez.h"

namespace zanfor::cli {

// Gives the size of one chroma plane; frame_bytes() counts it twice. The width is widened to
// size_t before the multiplication, so the product is not formed in 32 bits. At 1920x1080, 4:2:0
// gives 960 * 540 = 518400 bytes. Halving rounds down, which is exact only for the even sizes
// check_geometry insists on.
std::size_t FrameGeometry::chroma_plane_bytes() const {
    switch (chroma) {
        case ChromaLayout::k420: return std::size_t{width / 2} * (height / 2);
        case ChromaLayout::k422: return std::size_t{width / 2} * height;
        case ChromaLayout::k444: return luma_bytes();
        case ChromaLayout::kMono: return 0;
    }
    return 0;
}

const char* chroma_name(ChromaLayout chroma) {
    switch (chroma) {
        case ChromaLayout::k420: return "4:2:0";
        case ChromaLayout::k422: return "4:2:2";
        case ChromaLayout::k444: return "4:4:4";
        case ChromaLayout::kMono: return "grey";
    }
    return "?";
}

void check_geometry(const FrameGeometry& geometry, const std::string& source) {
    const std::string size = std::to_string(geometry.width) + "x" + std::to_string(geometry.height);
    // Both bounds are inclusive. The range is tested before parity, so a size that breaks both
    // rules is reported as out of range.
    if (geometry.width < ENHANCE_MIN_WIDTH || geometry.width > ENHANCE_MAX_WIDTH ||
        geometry.height < ENHANCE_MIN_HEIGHT || geometry.height > ENHANCE_MAX_HEIGHT) {
        throw ToolError(source + ": frame size " + size + " is outside the accepted range " +
                        std::to_string(ENHANCE_MIN_WIDTH) + "x" + std::to_string(ENHANCE_MIN_HEIGHT) + " to " +
                        std::to_string(ENHANCE_MAX_WIDTH) + "x" + std::to_string(ENHANCE_MAX_HEIGHT));
    }
    const bool odd_width = geometry.width % 2 != 0;
    const bool odd_height = geometry.height % 2 != 0;
    // 4:2:0 halves both directions and 4:2:2 only the width: 640x481 fails for 4:2:0 but passes
    // for 4:2:2, while 4:4:4 and grey take odd sizes.
    const bool bad = (geometry.chroma == ChromaLayout::k420 && (odd_width || odd_height)) ||
                     (geometry.chroma == ChromaLayout::k422 && odd_width);
    if (bad) {
        throw ToolError(source + ": frame size " + size + " is not possible with " + chroma_name(geometry.chroma) +
                        " chroma (it needs an even " +
                        (geometry.chroma == ChromaLayout::k420 ? "width and height" : "width") + ")");
    }
}

}  // namespace zanfor::cli
