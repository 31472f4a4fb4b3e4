// SPDX-License-Identifier: BSD-2-Clause
#include "media_input.h"

#include "input_format.h"
#include "pgm.h"
#include "png_picture.h"
#include "raw_yuv.h"
#include "y4m_stream.h"

namespace zanfor::cli {

// Chooses the reader for an input: a given raw layout decides at once, otherwise the first bytes
// and the file's name do.
std::unique_ptr<FrameInput> open_frame_input(InputFile& file, const std::optional<RawLayout>& raw) {
    if (raw) return std::make_unique<RawYuvInput>(file, FrameGeometry{raw->width, raw->height, raw->chroma});

    // Peeking leaves the bytes in place, so the chosen reader still parses the file from its
    // start.
    switch (detect_input_format(file.peek(kFormatHeadBytes), file.name())) {
        case InputFormat::kY4m: return std::make_unique<Y4mInput>(file);
        case InputFormat::kPng: return std::make_unique<PngInput>(file);
        case InputFormat::kPgm: return std::make_unique<PgmInput>(file);
    }
    return nullptr;
}

}  // namespace zanfor::cli
