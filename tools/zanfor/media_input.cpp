#include "media_input.h"

#include <algorithm>
#include <cstring>

#include "pgm.h"
#include "png_codec.h"
#include "png_picture.h"
#include "raw_yuv.h"
#include "tool_error.h"
#include "y4m_header.h"
#include "y4m_stream.h"

namespace zanfor::cli {

std::unique_ptr<FrameInput> open_frame_input(InputFile& file, const std::optional<RawLayout>& raw) {
    if (raw) return std::make_unique<RawYuvInput>(file, FrameGeometry{raw->width, raw->height, raw->chroma});

    const auto head = file.peek(16);
    const auto starts_with = [&](const void* magic, std::size_t n) {
        return head.size() >= n && std::memcmp(head.data(), magic, n) == 0;
    };
    if (head.empty()) throw ToolError(file.name() + ": the input is empty");
    if (starts_with(kY4mSignature, std::strlen(kY4mSignature))) return std::make_unique<Y4mInput>(file);
    if (starts_with(kPngSignature, sizeof kPngSignature)) return std::make_unique<PngInput>(file);
    if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7') return std::make_unique<PgmInput>(file);
    throw ToolError(file.name() +
                    ": unknown format: not Y4M, PGM or PNG (for raw planar YUV give --size WxH and --format)");
}

}  // namespace zanfor::cli
