// SPDX-License-Identifier: BSD-2-Clause
// The YUV4MPEG2 stream header and FRAME lines. The header's text is kept as
// read, so that writing it back gives the same bytes; parsing only checks it
// and takes out what the tool needs.
#pragma once

#include <string>

#include "frame.h"
#include "frame_geometry.h"

namespace zanfor::media {

struct Y4mHeader {
    std::string line;  // the whole header line as read, with its '\n'
    FrameGeometry geometry;
    SampleRange range = SampleRange::kUnknown;  // XCOLORRANGE=FULL or LIMITED
    char interlacing = 'p';                     // I: p, t, b, m (each frame says) or ?
};

inline constexpr const char* kY4mSignature = "YUV4MPEG2";
inline constexpr std::size_t kY4mMaxLine = 64 * 1024;

// Parses a header line (ending in '\n'). Throws MediaError with a message
// that begins with source for a malformed header, an unsupported colour
// space or bit depth, or a frame size the tool does not take. Colour spaces
// are ffmpeg's: C420, C422, C444 and Cmono with 8 bits, and C420p10,
// C422p12, C444p16, Cmono10 and so on (9 to 16 bits, little-endian words,
// the sample in the low bits).
Y4mHeader parse_y4m_header(const std::string& line, const std::string& source);

// The traits of a frame of this stream with this FRAME line: the header's
// depth and range, and whether the frame is interlaced (It, Ib, or Im and
// the FRAME line's I parameter: "Ixyz" with y = i, or x = t, T, b or B).
SampleTraits y4m_frame_traits(const Y4mHeader& header, const std::string& frame_line);

// Checks a FRAME line (ending in '\n'): "FRAME", then nothing or a space and
// parameters separated by spaces. Returns an empty string when it is good,
// otherwise what is wrong with it.
std::string check_y4m_frame_line(const std::string& line);

}  // namespace zanfor::media
