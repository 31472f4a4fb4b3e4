// SPDX-License-Identifier: BSD-2-Clause
#include <cstring>

#include "../dark_curve.h"
#include "../dark_sample_tail.h"
#include "passes_c.h"

namespace zanfor {

uint32_t brightness_sum_c(Plane plane) {
    uint32_t sum = 0;
    if (!is_wide(plane.width)) {
        for (uint32_t y = 0; y < plane.height; ++y) {
            const uint8_t* row = plane.row(y);
            for (uint32_t x = 0; x < plane.width; ++x) sum += row[x];
        }
        return sum;
    }
    const uint32_t rows = brightness_grid_rows(plane.height);
    const uint32_t columns = brightness_grid_columns(plane.width);
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row = plane.row(r * kSparseStep);
        for (uint32_t x = 0; x < columns; x += kSparseStep) sum += row[x];
    }
    return sum;
}

DarkSampleStats dark_stats_c(Plane plane, uint8_t threshold) {
    DarkSampleStats stats{0, 0};
    const uint32_t step = is_wide(plane.width) ? kSparseStep : 1;
    for (uint32_t y = 0; y < plane.height; y += step) {
        add_dark_samples(plane.row(y), 0, plane.width, step, threshold, stats);
    }
    return stats;
}

namespace {

// Whether one of the 8 samples p has p/2 < t/2, all 8 at once: with every
// byte of h halved (0..127) and n = t/2 <= 127, subtracting n from each byte
// sets a byte's top bit, where h had it clear, exactly when some byte is
// below n (a borrow only runs upward from a byte that is itself below n).
bool gate_opens(const uint8_t* group, uint8_t threshold) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    uint64_t word;
    std::memcpy(&word, group, sizeof word);
    const uint64_t h = (word >> 1) & (kOnes * 0x7F);
    return ((h - kOnes * (threshold >> 1)) & ~h & (kOnes * 0x80)) != 0;
}

}  // namespace

void dark_curve_rewrite_c(Plane plane, uint8_t threshold, int16_t gain) {
    uint8_t map[256];
    dark_curve_map(threshold, gain, map);
    const uint32_t groups = rewrite_groups(plane.width);
    for (uint32_t y = 0; y < plane.height; ++y) {
        uint8_t* group = plane.row(y);
        for (uint32_t i = 0; i < groups; ++i, group += kGroup) {
            if (!gate_opens(group, threshold)) continue;  // a closed group is neither computed nor written
            map_group(group, map);
        }
    }
}

}  // namespace zanfor
