// SPDX-License-Identifier: BSD-2-Clause
// Mode 1: pulls samples below a brightness threshold down a quadratic curve.
#pragma once

#include <cstdint>

#include "kernel_table.h"
#include "plane.h"

namespace zanfor {

inline constexpr uint8_t kMaxThreshold = 230;

// Everything mode 1 derives from a plane before it rewrites it.
struct DarkCurveParams {
    uint32_t brightness_sum;  // S over the brightness grid
    uint32_t divisor;         // width * height, or 3 * nb * height when wide
    uint32_t mean;            // S / divisor
    uint8_t boost;            // b = g * s / 50, with g = (mean + 1) mod 256
    uint8_t threshold;        // t = min(g + b, 230)
    uint32_t dark_count;      // samples 19..t counted, 1 when there are none
    uint32_t dark_sum;        // their sum
    int16_t gain;             // curve depth / t in units of 1/65536
};

// Statistics passes and gain; reads the plane, writes nothing.
DarkCurveParams dark_curve_analyze(const KernelTable& kernels, Plane plane, uint8_t strength);

// The real-valued steps from the dark statistics to the gain, evaluated in
// double precision with round-to-nearest whatever the caller's rounding mode,
// whose floating-point environment is restored before returning. t >= 1.
int16_t dark_curve_gain(uint32_t dark_sum, uint32_t dark_count, uint8_t threshold, uint8_t boost);

// The value one sample takes in the rewrite.
constexpr uint8_t dark_curve_sample(uint8_t p, uint8_t threshold, int16_t gain) {
    const uint32_t d = p < threshold ? uint32_t{threshold} - p : 0u;
    const int32_t x = static_cast<int32_t>(d * p);  // at most 115 * 115
    int32_t y = (x * gain) >> 16;                     // floor: arithmetic shift
    y = y < -128 ? -128 : (y > 127 ? 127 : y);
    return static_cast<uint8_t>(p - y);
}

// Whether the rewrite touches a group that holds a sample p.
constexpr bool dark_curve_gate_opens(uint8_t p, uint8_t threshold) { return (p >> 1) < (threshold >> 1); }

// The per-call map: map[p] = dark_curve_sample(p, t, gain).
void dark_curve_map(uint8_t threshold, int16_t gain, uint8_t map[256]);

// The whole kernel on a given path. Returns 1 only for a null base.
uint8_t dark_curve_enhance(const KernelTable& kernels, uint8_t* base, uint32_t stride, uint32_t width,
                           uint32_t height, uint32_t strength);

// The kernel on the fastest path of this CPU.
uint8_t DarkCurveEnhance(uint8_t* base, uint32_t stride, uint32_t width, uint32_t height, uint32_t strength);

}  // namespace zanfor
