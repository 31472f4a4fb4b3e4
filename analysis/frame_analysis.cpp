// SPDX-License-Identifier: BSD-2-Clause
#include "frame_analysis.h"

#include "kernel_table.h"

namespace zanfor {

namespace {

constexpr uint32_t kBothModes = 0;

FrameAnalysis analyze(const uint8_t* luma, uint32_t stride, uint32_t width, uint32_t height, uint32_t strength,
                      uint32_t mode) {
    // The analysis passes only read the plane.
    const Plane plane{const_cast<uint8_t*>(luma), stride, width, height};
    const auto s = static_cast<uint8_t>(strength);
    FrameAnalysis analysis;
    analysis.strength = strength;
    if (mode != 2) analysis.dark_curve = dark_curve_analyze(active_kernels(), plane, s);
    if (mode != 1) analysis.black_stretch = black_stretch_analyze(active_kernels(), plane, s);
    return analysis;
}

}  // namespace

FrameAnalysis analyze_frame(const uint8_t* luma, uint32_t stride, uint32_t width, uint32_t height,
                            uint32_t strength) {
    return analyze(luma, stride, width, height, strength, kBothModes);
}

FrameAnalysis analyze_frame_mode(const uint8_t* luma, uint32_t stride, uint32_t width, uint32_t height,
                                 uint32_t strength, uint32_t mode) {
    return analyze(luma, stride, width, height, strength, mode);
}

std::array<uint8_t, 256> tone_map(const FrameAnalysis& analysis, uint32_t mode) {
    std::array<uint8_t, 256> map{};
    if (analysis.strength == 0) {
        for (unsigned p = 0; p < 256; ++p) map[p] = static_cast<uint8_t>(p);
    } else if (mode == 1) {
        dark_curve_map(analysis.dark_curve.threshold, analysis.dark_curve.gain, map.data());
    } else {
        black_stretch_map(analysis.black_stretch.black_level, analysis.black_stretch.gain, map.data());
    }
    return map;
}

}  // namespace zanfor
