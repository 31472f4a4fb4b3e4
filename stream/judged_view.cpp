// SPDX-License-Identifier: BSD-2-Clause
#include "judged_view.h"

#include <cstddef>
#include <cstdlib>

#include "frame_passes.h"
#include "plane.h"
#include "stream_limits.h"

namespace zanfor::stream {

namespace {

// One row of the view from one row of the frame.
void judged_row(const FramePasses& passes, const ZanforPlane& plane, uint32_t y, uint32_t k, uint32_t count,
                const ByteMap& values, uint8_t* dst) {
    const auto* row = static_cast<const uint8_t*>(plane.base) + static_cast<std::size_t>(y) * plane.stride;
    if (plane.bits == 8) {
        passes.view_bytes(row, k, count, values.data(), dst);
    } else {
        passes.view_words(reinterpret_cast<const uint16_t*>(row), k, count, word_coding(plane.bits, plane.alignment),
                          values.data(), dst);
    }
}

}  // namespace

bool is_library_plane(const ZanforPlane& plane, ZanforRange range) {
    return plane.bits == 8 && plane.width <= kLibraryMaxWidth && plane.height <= kLibraryMaxHeight &&
           range == ZANFOR_RANGE_FULL && plane.interlaced == 0;
}

JudgedView::~JudgedView() { std::free(buffer_); }

bool JudgedView::build(const ZanforPlane& plane, ZanforRange range, bool every_row, ViewPlane& view) {
    const uint32_t k = decimation(plane.width, plane.height);
    if (is_library_plane(plane, range)) {
        view = ViewPlane{static_cast<const uint8_t*>(plane.base), plane.stride, plane.width, plane.height, 1};
        return true;
    }
    if (buffer_ == nullptr) {
        // Zeroed, so that the rows a sparse build skips read as defined bytes.
        buffer_ = static_cast<uint8_t*>(std::calloc(std::size_t{kLibraryMaxWidth} * kLibraryMaxHeight, 1));
        if (buffer_ == nullptr) return false;
    }
    const ViewSize size = judged_view_size(plane.width, plane.height);
    view = ViewPlane{buffer_, size.width, size.width, size.height, k};
    const FramePasses& passes = active_frame_passes();
    const ByteMap values = judged_values(range);
    const uint32_t step = every_row || !is_wide(size.width) ? 1 : kSparseStep;
    uint8_t other[kLibraryMaxWidth];
    for (uint32_t y = 0; y < size.height; y += step) {
        uint8_t* dst = buffer_ + static_cast<std::size_t>(y) * size.width;
        if (plane.interlaced == 0) {
            judged_row(passes, plane, k * y, k, size.width, values, dst);
            continue;
        }
        const uint32_t top = (k * y) & ~1u;
        const uint32_t bottom = top + 1 < plane.height ? top + 1 : top;
        judged_row(passes, plane, top, k, size.width, values, dst);
        judged_row(passes, plane, bottom, k, size.width, values, other);
        passes.average_bytes(dst, other, size.width, dst);
    }
    return true;
}

}  // namespace zanfor::stream
