// SPDX-License-Identifier: BSD-2-Clause
// A plain, per-sample model of the library's documented behaviour, written
// separately from the library's code so that the two can be compared.
#pragma once

#include <cstdint>

namespace model {

struct DarkCurve {
    uint32_t mean;
    uint8_t boost;
    uint8_t threshold;
    uint32_t count;
    uint32_t sum;
    int32_t gain;  // -1 when the threshold is 0 and nothing is computed
};

struct BlackStretch {
    uint8_t search_value;
    uint8_t black_level;
    uint32_t gain;
};

// The whole entry point: validation, then the chosen mode, in place.
uint8_t enhance(uint8_t* base, uint32_t stride, uint32_t width, uint32_t height, uint32_t mode, uint32_t strength);

// Parameters the model derives from a plane (strength 1..10).
DarkCurve dark_curve_params(const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height,
                            uint32_t strength);
BlackStretch black_stretch_params(const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height,
                                  uint32_t strength);

// The double-precision gain chain, one rounding per operation, saturated.
int32_t dark_curve_gain(uint32_t sum, uint32_t count, uint32_t threshold, uint32_t boost);

}  // namespace model
