// SPDX-License-Identifier: BSD-2-Clause
// What each mode derives from a frame before rewriting it, and the tone map
// each would apply: the C++ view of the stream library's zanfor_frame_*
// functions, for the programs that report the per-frame parameters (the
// tool's inspect and compare, the bindings, the stream layer itself).
#pragma once

#include <array>
#include <cstdint>

#include "zanfor_stream.h"

namespace zanfor {

struct FrameAnalysis : ZanforFrameAnalysis {
    double dark_mean() const {
        return static_cast<double>(dark_curve.dark_sum) / static_cast<double>(dark_curve.dark_count);
    }
};

// The same for one mode (1 or 2) only, or both (0); the other mode's
// parameters stay zero. The plane must have a size the library accepts;
// another gives an all-zero analysis.
inline FrameAnalysis analyze_frame_mode(const uint8_t* luma, uint32_t stride, uint32_t width, uint32_t height,
                                        uint32_t strength, uint32_t mode) {
    FrameAnalysis analysis{};
    zanfor_frame_analyze(luma, stride, width, height, strength, mode, &analysis);
    return analysis;
}

inline FrameAnalysis analyze_frame(const uint8_t* luma, uint32_t stride, uint32_t width, uint32_t height,
                                   uint32_t strength) {
    return analyze_frame_mode(luma, stride, width, height, strength, 0);
}

// map[p]: the value a rewritten sample p takes in the given mode. Strength 0
// leaves the plane as it is, so its map is the identity.
inline std::array<uint8_t, 256> tone_map(const FrameAnalysis& analysis, uint32_t mode) {
    std::array<uint8_t, 256> map{};
    zanfor_frame_analysis_map(&analysis, mode == 1 ? 1u : 2u, map.data());
    return map;
}

}  // namespace zanfor
