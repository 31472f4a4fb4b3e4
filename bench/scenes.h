// SPDX-License-Identifier: BSD-2-Clause
// Planes for the benchmarks: photo content (a PGM picture, cropped or
// resampled to the size) and the worst case of each mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Scene {
    uint32_t width, height, stride;
    std::vector<uint8_t> bytes;  // (height - 1) * stride + width, pads zero
    std::string source;          // where the content came from
};

// The sample picture at this size, or a synthetic scene without one.
Scene photo(uint32_t width, uint32_t height, uint32_t stride);

// Mode 1's worst case: every group of 8 holds a sample below the threshold,
// so every group is computed and written.
Scene every_group_open(uint32_t width, uint32_t height, uint32_t stride);

// Mode 2's worst case: the values spread over the whole shadow-lift window,
// so no step of 32 samples can skip the lift.
Scene spread_over_lift_window(uint32_t width, uint32_t height, uint32_t stride);

}  // namespace bench
