// SPDX-License-Identifier: BSD-2-Clause
// Mode 2's passes with NEON: the per-call map applied by table look-ups
// (see map_lookup_neon.h), and the interleaved histogram counting.
#include <arm_neon.h>

#include "../black_stretch.h"
#include "../histogram_counting.h"
#include "map_lookup_neon.h"
#include "passes_neon.h"

namespace zanfor {

void histogram_neon(Plane plane, uint32_t hist[256]) { count_histogram<4>(plane, hist); }

void black_stretch_rewrite_neon(Plane plane, uint8_t black_level, uint16_t gain) {
    alignas(16) uint8_t map[256];
    black_stretch_map(black_level, gain, map);
    const MapTables tables = load_map(map);
    const uint32_t samples = rewrite_groups(plane.width) * kGroup;
    const uint32_t end16 = samples & ~15u;
    for (uint32_t y = 0; y < plane.height; ++y) {
        uint8_t* row = plane.row(y);
        for (uint32_t x = 0; x < end16; x += 16) vst1q_u8(row + x, look_up(tables, vld1q_u8(row + x)));
        if (end16 != samples) vst1_u8(row + end16, look_up(tables, vld1_u8(row + end16)));
    }
}

}  // namespace zanfor
