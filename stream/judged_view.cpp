// SPDX-License-Identifier: BSD-2-Clause
#include "judged_view.h"

#include <cstddef>
#include <cstdlib>

#include "frame_passes.h"
#include "plane.h"
#include "stream_limits.h"

namespace zanfor::stream {

namespace {

const uint8_t* frame_row(const ZanforPlane& plane, uint32_t y) {
    return static_cast<const uint8_t*>(plane.base) + static_cast<std::size_t>(y) * plane.stride;
}

// The built rows lie 4 or more frame rows apart, past what the hardware
// prefetchers follow: ask for the next one while this one is read.
void prefetch_row(const ZanforPlane& plane, uint32_t y) {
#if defined(__GNUC__)
    const uint8_t* row = frame_row(plane, y);
    const std::size_t bytes = std::size_t{plane.width} * (plane.bits > 8 ? 2u : 1u);
    for (std::size_t x = 0; x < bytes; x += 64) __builtin_prefetch(row + x);
#else
    (void)plane;
    (void)y;
#endif
}

// The frame rows a view row is read from: row Y itself, or for an
// interlaced frame the line pair that holds it (its last row alone when the
// height is odd).
struct SourceRows {
    uint32_t top, bottom;
};

SourceRows source_rows(const ZanforPlane& plane, uint32_t y) {
    if (plane.interlaced == 0) return SourceRows{y, y};
    const uint32_t top = y & ~1u;
    return SourceRows{top, top + 1 < plane.height ? top + 1 : top};
}

// One row of the view from one row of the frame.
void judged_row(const FramePasses& passes, const ZanforPlane& plane, uint32_t y, uint32_t k, uint32_t count,
                const ByteMap& values, uint8_t* dst) {
    const uint8_t* row = frame_row(plane, y);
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
    // 8-bit full-range samples at k = 1 are their own judged values: an
    // interlaced view row is then the mean of the two frame rows as they are.
    const bool own_values = plane.bits == 8 && range == ZANFOR_RANGE_FULL && k == 1;
    const auto rows_of = [&](uint32_t y) { return source_rows(plane, k * y); };
    uint8_t other[kLibraryMaxWidth];
    for (uint32_t y = 0; y < size.height; y += step) {
        uint8_t* dst = buffer_ + static_cast<std::size_t>(y) * size.width;
        if (step > 1 && y + step < size.height) {
            const SourceRows next = rows_of(y + step);
            prefetch_row(plane, next.top);
            if (next.bottom != next.top) prefetch_row(plane, next.bottom);
        }
        const SourceRows rows = rows_of(y);
        if (rows.bottom == rows.top) {
            judged_row(passes, plane, rows.top, k, size.width, values, dst);
        } else if (own_values) {
            passes.average_bytes(frame_row(plane, rows.top), frame_row(plane, rows.bottom), size.width, dst);
        } else {
            judged_row(passes, plane, rows.top, k, size.width, values, dst);
            judged_row(passes, plane, rows.bottom, k, size.width, values, other);
            passes.average_bytes(dst, other, size.width, dst);
        }
    }
    return true;
}

}  // namespace zanfor::stream
