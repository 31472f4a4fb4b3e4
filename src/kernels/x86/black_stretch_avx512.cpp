// SPDX-License-Identifier: BSD-2-Clause
// Mode 2's rewrite with AVX-512: the per-call map (stretch and shadow lift
// together) looked up with byte permutes, 64 samples per step.
#include "immintrin_avx512.h"

#include "../black_stretch.h"
#include "passes_avx512.h"
#include "steps_avx512.h"

namespace zanfor {

void black_stretch_rewrite_avx512(Plane plane, uint8_t black_level, uint16_t gain) {
    alignas(64) uint8_t map[256];
    black_stretch_map(black_level, gain, map);
    const ByteMap512 table(map);
    const uint32_t samples = rewrite_groups(plane.width) * kGroup;
    for (uint32_t y = 0; y < plane.height; ++y) {
        uint8_t* row = plane.row(y);
        walk_row(samples, kGroup, [&](uint32_t x, unsigned bytes) {
            store_step(row + x, bytes, look_up(table, load_step(row + x, bytes)));
        });
    }
}

}  // namespace zanfor
