// SPDX-License-Identifier: BSD-2-Clause
// The 8-bit plane of library size a frame is judged from.
//
// A frame the library takes as it is (8 bits, within 1920 x 1088, full
// range, progressive) is its own view. Any other frame gets one built into
// the stream's buffer: view sample (x, y) is the judged value (see
// sample_coding.h) of frame sample (k x, k y), k = decimation(); for an
// interlaced frame, the rounded mean of the judged values of the two rows
// of the line pair (2p, 2p + 1) that holds row k y, one row of each field,
// so that swapping the fields gives the same view.
#pragma once

#include <cstdint>

#include "zanfor_stream.h"

namespace zanfor::stream {

struct ViewPlane {
    const uint8_t* base;
    uint32_t stride, width, height;
    uint32_t decimation;  // k
};

// Whether a plane is judged and written as the library would.
bool is_library_plane(const ZanforPlane& plane, ZanforRange range);

class JudgedView {
public:
    JudgedView() = default;
    JudgedView(const JudgedView&) = delete;
    JudgedView& operator=(const JudgedView&) = delete;
    ~JudgedView();

    // The view of an accepted plane judged in `range`. On a wide view
    // only the rows the library's grids read (every fourth) are built,
    // unless every_row. False when the buffer cannot be had (allocated
    // once, on the first frame that needs it).
    bool build(const ZanforPlane& plane, ZanforRange range, bool every_row, ViewPlane& view);

private:
    uint8_t* buffer_ = nullptr;
};

}  // namespace zanfor::stream
