// SPDX-License-Identifier: BSD-2-Clause
// How the filter reaches the luma of each OBS frame format.
#pragma once

#include <media-io/video-io.h>

#include <cstdint>

#include "zanfor_stream.h"

namespace zanfor_obs {

enum class LumaAccess {
    in_place,    // data[0] is the full-resolution luma plane, of 8 bits or in 16-bit words
    packed_422,  // luma interleaved with chroma in data[0], every second byte
    pass_through // no 8-bit luma plane: the frame is left as it is
};

struct FormatRule {
    video_format format;
    const char *name;
    LumaAccess access;
    uint32_t luma_offset; // packed_422: byte of the first luma sample in a row
    const char *why_not;  // pass_through: said once in the log
    uint32_t bits = 8;    // in_place: 8, or 9 to 16 in 16-bit words
    ZanforAlignment alignment = ZANFOR_ALIGN_LOW; // P010: the sample in the top bits
};

// The rule for a format; formats missing from the table pass through.
const FormatRule &format_rule(video_format format);

} // namespace zanfor_obs
