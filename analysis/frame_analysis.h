// SPDX-License-Identifier: BSD-2-Clause
// What each mode derives from a frame before rewriting it, taken from the
// kernels' own analysis step, and the tone map each would apply.
#pragma once

#include <array>
#include <cstdint>

#include "black_stretch.h"
#include "dark_curve.h"

namespace zanfor {

struct FrameAnalysis {
    uint32_t strength = 0;
    DarkCurveParams dark_curve{};
    BlackStretchParams black_stretch{};

    double dark_mean() const {
        return static_cast<double>(dark_curve.dark_sum) / static_cast<double>(dark_curve.dark_count);
    }
};

// The plane must have a size the library accepts.
FrameAnalysis analyze_frame(const uint8_t* luma, uint32_t stride, uint32_t width, uint32_t height, uint32_t strength);

// The same for one mode (1 or 2) only; the other mode's parameters stay zero.
FrameAnalysis analyze_frame_mode(const uint8_t* luma, uint32_t stride, uint32_t width, uint32_t height,
                                 uint32_t strength, uint32_t mode);

// map[p]: the value a rewritten sample p takes in the given mode. Strength 0
// leaves the plane as it is, so its map is the identity.
std::array<uint8_t, 256> tone_map(const FrameAnalysis& analysis, uint32_t mode);

}  // namespace zanfor
