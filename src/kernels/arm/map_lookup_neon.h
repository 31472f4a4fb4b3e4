// SPDX-License-Identifier: BSD-2-Clause
// A 256-entry byte map held in sixteen vector registers and applied with
// four 64-entry table look-ups; each look-up leaves lanes whose index is out
// of its range untouched, so after all four every lane holds map[p].
#pragma once

#include <arm_neon.h>

#include <cstdint>

namespace zanfor {
namespace {

struct MapTables {
    uint8x16x4_t quarter[4];
};

MapTables load_map(const uint8_t map[256]) {
    MapTables tables;
    for (unsigned q = 0; q < 4; ++q) tables.quarter[q] = vld1q_u8_x4(map + 64 * q);
    return tables;
}

uint8x16_t look_up(const MapTables& tables, uint8x16_t p) {
    const uint8x16_t quarter = vdupq_n_u8(64);
    uint8x16_t r = vqtbl4q_u8(tables.quarter[0], p);
    p = vsubq_u8(p, quarter);
    r = vqtbx4q_u8(r, tables.quarter[1], p);
    p = vsubq_u8(p, quarter);
    r = vqtbx4q_u8(r, tables.quarter[2], p);
    p = vsubq_u8(p, quarter);
    return vqtbx4q_u8(r, tables.quarter[3], p);
}

uint8x8_t look_up(const MapTables& tables, uint8x8_t p) {
    return vget_low_u8(look_up(tables, vcombine_u8(p, p)));
}

}  // namespace
}  // namespace zanfor
