// SPDX-License-Identifier: BSD-2-Clause
// Mode 2: stretches the range above a black level and lifts the shadows.
#pragma once

#include <cstdint>

#include "kernel_table.h"
#include "plane.h"
#include "shadow_lift_table.h"

namespace zanfor {

inline constexpr uint8_t kMaxBlackLevel = 90;

// Everything mode 2 derives from a plane before it rewrites it.
struct BlackStretchParams {
    uint32_t dark_count;    // D: grid samples 0..18
    uint32_t estimate;      // E: width * height, >> 4 when wide
    uint32_t bright_count;  // B = E - D, 0 when D > E
    uint32_t needed;        // N = 1 + floor(0.048 * B)
    uint8_t search_value;   // d: first value >= 19 whose running count reaches N
    uint8_t black_level;    // L in 19..90
    uint16_t gain;          // G = 32640 / (255 - L), in units of 1/128
};

// Black level and gain from D and d.
BlackStretchParams black_stretch_params(BlackLevelCounts counts, uint32_t width, uint32_t height, uint8_t strength);

// Statistics pass and parameters; reads the plane, writes nothing.
BlackStretchParams black_stretch_analyze(const KernelTable& kernels, Plane plane, uint8_t strength);

// The value one sample takes in the rewrite.
constexpr uint8_t black_stretch_sample(uint8_t p, uint8_t black_level, uint16_t gain) {
    const uint32_t u = p > black_level ? uint32_t{p} - black_level : 0u;
    return ShadowLiftTable[(u * gain) >> 7];  // u * gain <= 32640
}

// The per-call map: map[p] = black_stretch_sample(p, L, G).
void black_stretch_map(uint8_t black_level, uint16_t gain, uint8_t map[256]);

// The whole kernel on a given path. Returns 1 only for a null base.
uint8_t black_stretch_enhance(const KernelTable& kernels, uint8_t* base, uint32_t stride, uint32_t width,
                              uint32_t height, uint32_t strength);

// The kernel on the fastest path of this CPU.
uint8_t BlackStretchEnhance(uint8_t* base, uint32_t stride, uint32_t width, uint32_t height, uint32_t strength);

}  // namespace zanfor
