// SPDX-License-Identifier: BSD-2-Clause
#include "zanfor_media.h"

#include "input_format.h"
#include "media_error.h"
#include "netpbm.h"
#include "printable_text.h"
#include "png_picture.h"
#include "raw_yuv.h"
#include "y4m_stream.h"

namespace zanfor::media {

// Picks the reader from the first bytes of file, or from raw when a layout is given. Y4mInput
// keeps a reference to file, so file must outlive the returned input.
std::unique_ptr<FrameInput> open_frame_input(InputFile& file, const std::optional<RawLayout>& raw) {
    // Peeked, not read: Y4mInput's constructor reads the header line from the stream itself, so
    // these bytes must still be there for it.
    const auto head = file.peek(kFormatHeadBytes);
    if (raw) {
        // Raw YUV has no signature: bytes that begin like a known container
        // are far more likely that container than raw samples.
        if (const auto format = container_of(head)) {
            throw MediaError(file.name() + ": the input is " + container_name(*format) +
                             " (told by its first bytes); --size and --format are for raw YUV input only");
        }
        // The range is handed over beside the geometry, which takes only size, chroma layout,
        // depth and alignment.
        const RawFormat& format = raw->format;
        return std::make_unique<RawYuvInput>(
            file, FrameGeometry{raw->width, raw->height, format.chroma, format.bits, format.high_aligned}, format.range);
    }
    // Y4mInput parses the stream header while being constructed, so a malformed one throws
    // MediaError from here, before any frame is read.
    switch (detect_input_format(head, file.name())) {
        case InputFormat::kY4m: return std::make_unique<Y4mInput>(file);
        case InputFormat::kPng: return std::make_unique<PngInput>(file);
        case InputFormat::kNetpbm: return std::make_unique<NetpbmInput>(file);
    }
    // Reached only for a value outside the three cases, as each of them returns.
    return nullptr;
}

void refuse_other_format_name(const std::string& path, const char* format_name) {
    // The path "-" is accepted for every format, before its extension is considered.
    if (path == "-" || !extension_names_other_format(path, format_name)) return;
    throw MediaError(printable(path) + ": the name ends in ." + std::string(extension_of(path)) + " but the input is " +
                     format_name + ", and the output is written in the input's format");
}

}  // namespace zanfor::media
