// SPDX-License-Identifier: BSD-2-Clause
// Picture sizes and plane layouts: how many bytes each plane of a frame
// takes, and which sizes the tool accepts. Every layout stores a
// full-resolution luma plane first, the only plane that is changed; what
// follows it is carried through byte for byte. Samples of 9 to 16 bits take
// a 16-bit little-endian word each, in every plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zanfor::media {

enum class ChromaLayout { k420, k422, k411, k444, k444Alpha, kMono };

struct FrameGeometry {
    uint32_t width = 0;
    uint32_t height = 0;
    ChromaLayout chroma = ChromaLayout::k420;
    uint32_t bits = 8;          // per sample, 8 to 16
    bool high_aligned = false;  // the bits are the top ones of their word (P010)

    std::size_t sample_bytes() const { return bits > 8 ? 2 : 1; }
    std::size_t luma_bytes() const { return std::size_t{width} * height * sample_bytes(); }
    // Both chroma planes together (an interleaved plane for nv12 and nv21
    // takes as much), each subsampled plane's size rounded up as ffmpeg
    // stores odd sizes: 353 x 145 at 4:2:0 has chroma planes of 177 x 73.
    std::size_t chroma_bytes() const;
    // Planes after the chroma: the alpha plane of 4:4:4 with alpha.
    std::size_t extra_bytes() const;
    std::size_t frame_bytes() const { return luma_bytes() + chroma_bytes() + extra_bytes(); }
};

// "4:2:0" and so on, for messages.
const char* chroma_name(ChromaLayout chroma);

// Throws MediaError, naming the source, when the stream layer cannot take
// a plane of this size, with the accepted range and what to do.
void check_geometry(const FrameGeometry& geometry, const std::string& source);

}  // namespace zanfor::media
