// SPDX-License-Identifier: BSD-2-Clause
// zanfor_media: frames of video and pictures read from and written to files
// in their own formats. Y4M, PGM/PPM and PNG are told by their first bytes;
// raw planar YUV needs its size and layout given. Each input makes the
// writer of its own format for the output.
#pragma once

#include <memory>
#include <optional>

#include "frame.h"
#include "input_file.h"
#include "output_file.h"
#include "raw_yuv.h"

namespace zanfor::media {

struct RawLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    RawFormat format{ChromaLayout::k420, 8, false, SampleRange::kUnknown};  // yuv420p
};

// With a raw layout the input is read as raw YUV, unless its first bytes
// name a known container (refused: the layout was given by mistake).
std::unique_ptr<FrameInput> open_frame_input(InputFile& file, const std::optional<RawLayout>& raw);

// Refuses an output path whose extension says another format than the
// input's (format_name as FrameInput gives it).
void refuse_other_format_name(const std::string& path, const char* format_name);

}  // namespace zanfor::media
