// SPDX-License-Identifier: BSD-2-Clause
// Opens an input in whichever format it holds: Y4M, PGM and PNG are told by
// their first bytes; raw planar YUV needs its size and layout given.
#pragma once

#include <memory>
#include <optional>

#include "frame.h"
#include "input_file.h"

namespace zanfor::cli {

struct RawLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    ChromaLayout chroma = ChromaLayout::k420;
};

// With a raw layout the input is read as raw YUV whatever it holds.
std::unique_ptr<FrameInput> open_frame_input(InputFile& file, const std::optional<RawLayout>& raw);

}  // namespace zanfor::cli
