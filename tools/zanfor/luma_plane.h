// SPDX-License-Identifier: BSD-2-Clause
// A frame's luma as the stream layer takes it, and 8-bit copies of it for
// what the tool shows (statistics, pictures, histograms).
#pragma once

#include <cstdint>
#include <vector>

#include "frame.h"
#include "zanfor_stream.h"

namespace zanfor::cli {

using media::Frame;

// The frame's luma plane with the depth, alignment, range and fields its
// input gave. An input that does not say its range (untagged Y4M, raw YUV)
// is taken as limited, as players take it; --range overrides it.
ZanforPlane luma_plane(Frame& frame);

// The plane's range when it says none.
inline constexpr ZanforRange kUnsaidRange = ZANFOR_RANGE_LIMITED;

// Every sample as 8 bits (the top 8 of its depth), the plane's own layout
// otherwise, width x height bytes.
std::vector<uint8_t> top_eight_bits(const ZanforPlane& plane);

// An 8-bit, full-range, progressive copy of the rectangle the stream
// judges, as it judges it, for the statistics inspect shows: every k-th
// sample of every k-th row for a rectangle wider than 1920 or taller than
// 1088, the top 8 bits, limited range stretched to full, and for an
// interlaced frame each row the mean of its line pair, one row of each
// field. Its size is in width and height.
std::vector<uint8_t> judged_view(const ZanforPlane& plane, uint32_t x, uint32_t y, uint32_t area_width,
                                 uint32_t area_height, uint32_t& width, uint32_t& height);

// A copy of the plane's samples, for enhancing without touching the frame;
// plane_in(copy, plane) describes it.
std::vector<uint8_t> copy_samples(const ZanforPlane& plane);
ZanforPlane plane_in(std::vector<uint8_t>& copy, const ZanforPlane& like);

}  // namespace zanfor::cli
