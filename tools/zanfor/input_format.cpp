// SPDX-License-Identifier: BSD-2-Clause
#include "input_format.h"

#include <cstring>

#include "png_codec.h"
#include "tool_error.h"
#include "y4m_header.h"

namespace zanfor::cli {

InputFormat detect_input_format(std::span<const uint8_t> head, const std::string& source) {
    const auto starts_with = [&](const void* magic, std::size_t n) {
        return head.size() >= n && std::memcmp(head.data(), magic, n) == 0;
    };
    if (head.empty()) throw ToolError(source + ": the input is empty");
    if (starts_with(kY4mSignature, std::strlen(kY4mSignature))) return InputFormat::kY4m;
    if (starts_with(kPngSignature, sizeof kPngSignature)) return InputFormat::kPng;
    // Every netpbm type goes to the PGM reader, which names the ones it refuses.
    if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7') return InputFormat::kPgm;
    throw ToolError(source + ": unknown format: not Y4M, PGM or PNG (for raw planar YUV give --size WxH and --format)");
}

}  // namespace zanfor::cli
