// SPDX-License-Identifier: BSD-2-Clause
#include "luma_plane.h"

#include <cstring>

#include "zanfor_rizazeridez.h"

namespace zanfor::cli {
namespace {

// Describes a frame's luma as the plane the stream layer takes and makes byte buffers from such
// planes. top_eight_bits and judged_view both read samples through top_eight, so depth and
// alignment are reduced the same way in each. copy_samples keeps the depth but drops the padding
// between rows, and plane_in describes that packed buffer. The plane from plane_in points into the
// vector it was given, which must outlive it and must not be reallocated.
ZanforRange range_of(media::SampleRange range) {
    switch (range) {
        case media::SampleRange::kFull: return ZANFOR_RANGE_FULL;
        case media::SampleRange::kLimited: return ZANFOR_RANGE_LIMITED;
        case media::SampleRange::kUnknown: break;
    }
    return kUnsaidRange;
}

// The sample at (x, y) as 8 bits: the top 8 of its depth.
uint8_t top_eight(const ZanforPlane& plane, uint32_t x, uint32_t y) {
    const uint8_t* row = static_cast<const uint8_t*>(plane.base) + std::size_t{y} * plane.stride;
    if (plane.bits == 8) return row[x];
    uint16_t word;
    std::memcpy(&word, row + 2 * std::size_t{x}, sizeof word);
    // A high-aligned value fills the word from its top bit and a 16-bit one fills it whole, so the
    // upper byte is the answer at either.
    if (plane.alignment == ZANFOR_ALIGN_HIGH || plane.bits == 16) return static_cast<uint8_t>(word >> 8);
    // A low-aligned 10-bit sample has top 1023, which becomes 1023 >> 2 = 255. Without the clamp a
    // word of 1024 would become 256 and wrap to 0 in the cast.
    const uint32_t top = (1u << plane.bits) - 1;
    return static_cast<uint8_t>((word > top ? top : word) >> (plane.bits - 8));
}

uint8_t to_full_range(uint8_t v) {
    // Adding 109, half of 219, rounds to nearest: 16 gives 0, 126 gives 128 and 235 gives 255.
    // Codes outside 16..235 are clamped below; 240 would otherwise give 261.
    const int u = ((int{v} - 16) * 255 + 109) / 219;
    return static_cast<uint8_t>(v < 16 ? 0 : (u > 255 ? 255 : u));
}

uint32_t decimation(uint32_t width, uint32_t height) {
    uint32_t k = 1;
    while (width / k > ENHANCE_MAX_WIDTH || height / k > ENHANCE_MAX_HEIGHT) ++k;
    return k;
}

}  // namespace

ZanforPlane luma_plane(Frame& frame) {
    ZanforPlane plane = zanfor_plane_8bit(frame.luma(), frame.luma_stride(), frame.width, frame.height);
    plane.bits = frame.traits.bits;
    plane.alignment = frame.traits.high_aligned ? ZANFOR_ALIGN_HIGH : ZANFOR_ALIGN_LOW;
    plane.range = range_of(frame.traits.range);
    plane.interlaced = frame.traits.interlaced ? 1 : 0;
    return plane;
}

std::vector<uint8_t> top_eight_bits(const ZanforPlane& plane) {
    std::vector<uint8_t> out(std::size_t{plane.width} * plane.height);
    for (uint32_t y = 0; y < plane.height; ++y)
        for (uint32_t x = 0; x < plane.width; ++x) out[std::size_t{y} * plane.width + x] = top_eight(plane, x, y);
    return out;
}

std::vector<uint8_t> judged_view(const ZanforPlane& plane, uint32_t x, uint32_t y, uint32_t area_width,
                                 uint32_t area_height, uint32_t& width, uint32_t& height) {
    const uint32_t k = decimation(area_width, area_height);
    // Rounding up keeps the last partial step: 5 columns at k = 2 give 3, read at 0, 2 and 4, so
    // no read passes the rectangle's edge.
    width = (area_width + k - 1) / k;
    height = (area_height + k - 1) / k;
    const auto judged = [&](uint32_t column, uint32_t row) {
        const uint8_t v = top_eight(plane, column, row);
        return plane.range == ZANFOR_RANGE_LIMITED ? to_full_range(v) : v;
    };
    std::vector<uint8_t> view(std::size_t{width} * height);
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t source = y + row * k;
        // Interlaced: the rounded mean of the line pair that holds the row,
        // one row of each field, so that swapping the fields changes nothing.
        const uint32_t pair = source & ~1u;
        // The last row of an odd height has no partner: with 5 rows, row 4 is read alone, as row 5
        // does not exist.
        const bool both = plane.interlaced && pair + 1 < plane.height;
        for (uint32_t column = 0; column < width; ++column) {
            const uint32_t at = x + column * k;
            view[std::size_t{row} * width + column] =
                both ? static_cast<uint8_t>((judged(at, pair) + judged(at, pair + 1) + 1) / 2) : judged(at, source);
        }
    }
    return view;
}

std::vector<uint8_t> copy_samples(const ZanforPlane& plane) {
    const std::size_t row_bytes = std::size_t{plane.width} * (plane.bits > 8 ? 2 : 1);
    std::vector<uint8_t> copy(row_bytes * plane.height);
    for (uint32_t y = 0; y < plane.height; ++y)
        std::memcpy(copy.data() + y * row_bytes, static_cast<const uint8_t*>(plane.base) + std::size_t{y} * plane.stride,
                    row_bytes);
    return copy;
}

ZanforPlane plane_in(std::vector<uint8_t>& copy, const ZanforPlane& like) {
    ZanforPlane plane = like;
    plane.base = copy.data();
    // The stride must be the packed row length that copy_samples used, not that of the source: 100
    // samples of 10 bits take 200 bytes.
    plane.stride = like.width * (like.bits > 8 ? 2 : 1);
    return plane;
}

}  // namespace zanfor::cli
