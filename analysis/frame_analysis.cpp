// SPDX-License-Identifier: BSD-2-Clause
// The stream library's zanfor_frame_* functions: the kernels' own analysis
// step and map builders, so that a report shows what the kernels do.
#include <cstring>

#include "black_stretch.h"
#include "dark_curve.h"
#include "kernel_table.h"
#include "plane_analysis.h"
#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

namespace {

// Runs the kernels' analysis on a checked plane for one or both modes, then rebuilds a 256-entry
// tone map from the stored result. The analysis struct is all that links the two C calls: it
// carries the strength, which the map builder tests first, and each mode's parameters.
// analyze_plane checks nothing itself, so zanfor_frame_analyze tests size, stride, strength and
// mode before calling it.
bool plane_accepted(const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height) {
    return base != nullptr && width >= ENHANCE_MIN_WIDTH && width <= ENHANCE_MAX_WIDTH &&
           height >= ENHANCE_MIN_HEIGHT && height <= ENHANCE_MAX_HEIGHT && stride >= width;
}

ZanforDarkCurveAnalysis from(const zanfor::DarkCurveParams& p) {
    return ZanforDarkCurveAnalysis{p.brightness_sum, p.divisor, p.mean,       p.boost,
                                   p.threshold,      p.dark_count, p.dark_sum, p.gain};
}

ZanforBlackStretchAnalysis from(const zanfor::BlackStretchParams& p) {
    return ZanforBlackStretchAnalysis{p.dark_count, p.estimate,    p.bright_count, p.needed,
                                      p.search_value, p.black_level, p.gain};
}

}  // namespace

ZanforFrameAnalysis zanfor::analyze_plane(const uint8_t* luma, uint32_t stride, uint32_t width, uint32_t height,
                                          uint32_t strength, uint32_t mode) {
    // The analysis passes only read the plane.
    const Plane plane{const_cast<uint8_t*>(luma), stride, width, height};
    // Only the low eight bits reach the kernels while the full value is stored, so callers must
    // stay within 255: 256 would be analyzed as 0 yet recorded as 256.
    const auto s = static_cast<uint8_t>(strength);
    ZanforFrameAnalysis analysis{};
    analysis.strength = strength;
    // Both tests are negative so that mode 0 passes both; mode 1 fails the second, mode 2 the
    // first.
    if (mode != 2) analysis.dark_curve = from(dark_curve_analyze(active_kernels(), plane, s));
    if (mode != 1) analysis.black_stretch = from(black_stretch_analyze(active_kernels(), plane, s));
    return analysis;
}

extern "C" {

int zanfor_frame_analyze(const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height, uint32_t strength,
                         uint32_t mode, ZanforFrameAnalysis* analysis) {
    if (analysis == nullptr) return 1;
    // Cleared before the checks, so a refused call leaves strength 0, which
    // zanfor_frame_analysis_map turns into the identity.
    std::memset(analysis, 0, sizeof *analysis);
    if (!plane_accepted(base, stride, width, height) || strength > ENHANCE_STRENGTH_MAX || mode > 2) return 1;
    *analysis = zanfor::analyze_plane(base, stride, width, height, strength, mode);
    return 0;
}

int zanfor_frame_analysis_map(const ZanforFrameAnalysis* analysis, uint32_t mode, uint8_t map[256]) {
    // A map belongs to one mode, so 0 is refused here although zanfor_frame_analyze takes it. The
    // analysis must have covered the mode asked for, or its parameters are still zero.
    if (analysis == nullptr || map == nullptr || (mode != 1 && mode != 2)) return 1;
    if (analysis->strength == 0) {
        for (unsigned p = 0; p < 256; ++p) map[p] = static_cast<uint8_t>(p);
    } else if (mode == 1) {
        zanfor::dark_curve_map(static_cast<uint8_t>(analysis->dark_curve.threshold),
                               static_cast<int16_t>(analysis->dark_curve.gain), map);
    } else {
        zanfor::black_stretch_map(static_cast<uint8_t>(analysis->black_stretch.black_level),
                                  static_cast<uint16_t>(analysis->black_stretch.gain), map);
    }
    return 0;
}

}  // extern "C"
