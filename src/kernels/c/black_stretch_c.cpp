// SPDX-License-Identifier: BSD-2-Clause
#include "../black_stretch.h"
#include "passes_c.h"

namespace zanfor {

// Scalar black-stretch passes: one tallies the sampled grid into a histogram to be searched, the
// other rewrites the plane in place through a map built once per call.
void histogram_c(Plane plane, uint32_t hist[256]) {
    const uint32_t step = is_wide(plane.width) ? kSparseStep : 1;
    for (uint32_t y = 0; y < plane.height; y += step) {
        const uint8_t* row = plane.row(y);
        for (uint32_t x = 0; x < plane.width; x += step) ++hist[row[x]];
    }
}

BlackLevelCounts black_level_search_c(Plane plane) {
    uint32_t hist[256] = {};
    histogram_c(plane, hist);
    return search_histogram(hist, plane.width, plane.height);
}

void black_stretch_rewrite_c(Plane plane, uint8_t black_level, uint16_t gain) {
    uint8_t map[256];
    black_stretch_map(black_level, gain, map);
    // Only whole groups are rewritten: width 20 gives 2, so samples 16 to 19 of each row keep
    // their values though the statistics count them.
    const uint32_t groups = rewrite_groups(plane.width);
    for (uint32_t y = 0; y < plane.height; ++y) {
        uint8_t* group = plane.row(y);
        for (uint32_t i = 0; i < groups; ++i, group += kGroup) map_group(group, map);
    }
}

}  // namespace zanfor
