// SPDX-License-Identifier: BSD-2-Clause
// The samples of a row that a vector path's dark statistics leave over,
// counted one by one: every step-th sample from `from` to the end of the row.
#pragma once

#include <cstdint>

#include "kernel_table.h"
#include "plane.h"

namespace zanfor {
namespace {

inline void add_dark_samples(const uint8_t* row, uint32_t from, uint32_t width, uint32_t step, uint8_t threshold,
                             DarkSampleStats& stats) {
    for (uint32_t x = from; x < width; x += step) {
        const uint8_t p = row[x];
        if (p >= kFirstNonBlack && p <= threshold) {
            ++stats.count;
            stats.sum += p;
        }
    }
}

}  // namespace
}  // namespace zanfor
