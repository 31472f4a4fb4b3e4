// SPDX-License-Identifier: BSD-2-Clause
// Picture sizes and chroma layouts: how many bytes each plane of a frame
// takes, and which sizes the tool accepts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zanfor::cli {

enum class ChromaLayout { k420, k422, k444, kMono };

struct FrameGeometry {
    uint32_t width = 0;
    uint32_t height = 0;
    ChromaLayout chroma = ChromaLayout::k420;

    std::size_t luma_bytes() const { return std::size_t{width} * height; }
    std::size_t chroma_plane_bytes() const;
    std::size_t frame_bytes() const { return luma_bytes() + 2 * chroma_plane_bytes(); }
};

// "4:2:0" and so on, for messages.
const char* chroma_name(ChromaLayout chroma);

// Throws ToolError, naming the source, when the library cannot take a plane
// of this size or the chroma layout cannot have it (4:2:0 needs an even
// width and height, 4:2:2 an even width).
void check_geometry(const FrameGeometry& geometry, const std::string& source);

}  // namespace zanfor::cli
