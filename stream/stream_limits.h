// SPDX-License-Identifier: BSD-2-Clause
// The planes the stream layer takes, and how a large one is judged, in one
// place.
#pragma once

#include <algorithm>
#include <cstdint>

#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

namespace zanfor::stream {

// The library's own limits: a frame within them is judged as the library
// judges it.
constexpr uint32_t kLibraryMinWidth = ENHANCE_MIN_WIDTH, kLibraryMinHeight = ENHANCE_MIN_HEIGHT;
constexpr uint32_t kLibraryMaxWidth = ENHANCE_MAX_WIDTH, kLibraryMaxHeight = ENHANCE_MAX_HEIGHT;

constexpr uint32_t kMaxWidth = ZANFOR_STREAM_MAX_WIDTH, kMaxHeight = ZANFOR_STREAM_MAX_HEIGHT;

constexpr uint32_t ceil_div(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

// k: a larger frame is judged from every k-th sample of every k-th row,
// the smallest k for which that view fits the library's largest plane.
constexpr uint32_t decimation(uint32_t width, uint32_t height) {
    uint32_t k = 1;
    while (ceil_div(width, k) > kLibraryMaxWidth || ceil_div(height, k) > kLibraryMaxHeight) ++k;
    return k;
}

// The gate mask of a band of a decimated frame: whole groups of 8 view
// samples, k frame columns each, so up to 8 k - 1 bytes past the frame's
// last column. Every accepted size fits this many.
inline constexpr uint32_t kGateMaskBytes = kMaxWidth + 8;

constexpr bool gate_masks_fit() {
    for (uint32_t k = 1; k <= decimation(kMaxWidth, kMaxHeight); ++k) {
        const uint32_t widest_view = std::min(ceil_div(kMaxWidth, k), kLibraryMaxWidth);
        if (ceil_div(widest_view, 8) * 8 * k > kGateMaskBytes) return false;
    }
    return true;
}
static_assert(gate_masks_fit());

struct ViewSize {
    uint32_t width, height;
};

constexpr ViewSize judged_view_size(uint32_t width, uint32_t height) {
    const uint32_t k = decimation(width, height);
    return ViewSize{ceil_div(width, k), ceil_div(height, k)};
}

// Up to ZANFOR_STREAM_MAX_WIDTH x ZANFOR_STREAM_MAX_HEIGHT, and with a
// judged view the library takes: a frame so wide and short (or tall and
// narrow) that its view falls below 176 x 144 cannot be judged.
constexpr bool size_accepted(uint32_t width, uint32_t height) {
    if (width < kLibraryMinWidth || width > kMaxWidth || height < kLibraryMinHeight || height > kMaxHeight)
        return false;
    const ViewSize view = judged_view_size(width, height);
    return view.width >= kLibraryMinWidth && view.height >= kLibraryMinHeight;
}

constexpr bool bits_accepted(uint32_t bits) { return bits >= ZANFOR_STREAM_MIN_BITS && bits <= ZANFOR_STREAM_MAX_BITS; }

}  // namespace zanfor::stream
