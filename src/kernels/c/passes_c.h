// SPDX-License-Identifier: BSD-2-Clause
// The portable per-sample passes, one function per entry of KernelTable.
#pragma once

#include <cstring>

#include "../kernel_table.h"

namespace zanfor {

// Rewrites one group of 8 through a 256-entry map: one load and one store
// of the whole group, whatever the byte order (each byte goes back where it
// came from).
inline void map_group(uint8_t* group, const uint8_t map[256]) {
    uint64_t in;
    std::memcpy(&in, group, sizeof in);
    uint64_t out = 0;
    for (unsigned j = 0; j < 8; ++j) out |= uint64_t{map[(in >> (8 * j)) & 0xFF]} << (8 * j);
    std::memcpy(group, &out, sizeof out);
}

uint32_t brightness_sum_c(Plane plane);
DarkSampleStats dark_stats_c(Plane plane, uint8_t threshold);
void dark_curve_rewrite_c(Plane plane, uint8_t threshold, int16_t gain);
// Adds the grid's samples to hist, which the caller has cleared.
void histogram_c(Plane plane, uint32_t hist[256]);
BlackLevelCounts black_level_search_c(Plane plane);
void black_stretch_rewrite_c(Plane plane, uint8_t black_level, uint16_t gain);

}  // namespace zanfor
