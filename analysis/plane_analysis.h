// SPDX-License-Identifier: BSD-2-Clause
// The analysis inside the stream library: the kernels' analysis step on a
// plane the caller has already checked (the stream layer's judged view,
// whatever its size), without the checks of zanfor_frame_analyze.
#pragma once

#include <cstdint>

#include "zanfor_stream.h"

namespace zanfor {

// Mode 1, 2, or both (0); the other mode's parameters stay zero.
ZanforFrameAnalysis analyze_plane(const uint8_t* luma, uint32_t stride, uint32_t width, uint32_t height,
                                  uint32_t strength, uint32_t mode);

}  // namespace zanfor
