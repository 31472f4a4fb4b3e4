// SPDX-License-Identifier: BSD-2-Clause
// Mode 1's passes with NEON. The rewrite looks every sample of an open group
// up in the per-call map: four 64-entry table look-ups cover all 256 values.
#include <arm_neon.h>

#include "../dark_curve.h"
#include "../dark_sample_tail.h"
#include "map_lookup_neon.h"
#include "passes_neon.h"

namespace zanfor {

uint32_t brightness_sum_neon(Plane plane) {
    const bool wide = is_wide(plane.width);
    // Narrow planes: every sample. Wide planes: every fourth sample of the
    // blocks of 48 of every fourth complete row (whole steps of 16).
    const uint8x16_t mask = wide ? vreinterpretq_u8_u32(vdupq_n_u32(0xFF)) : vdupq_n_u8(0xFF);
    const uint32_t rows = wide ? brightness_grid_rows(plane.height) : plane.height;
    const uint32_t row_step = wide ? kSparseStep : 1;
    const uint32_t end = wide ? brightness_grid_columns(plane.width) : plane.width;
    const uint32_t end16 = end & ~15u;
    uint32x4_t acc = vdupq_n_u32(0);
    uint32_t sum = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row = plane.row(r * row_step);
        // At most 120 steps of 2 * 255 per 16-bit lane in a row.
        uint16x8_t row_acc = vdupq_n_u16(0);
        for (uint32_t x = 0; x < end16; x += 16) row_acc = vpadalq_u8(row_acc, vandq_u8(vld1q_u8(row + x), mask));
        acc = vpadalq_u16(acc, row_acc);
        for (uint32_t x = end16; x < end; ++x) sum += row[x];  // narrow planes only
    }
    return sum + vaddvq_u32(acc);
}

DarkSampleStats dark_stats_neon(Plane plane, uint8_t threshold) {
    const bool wide = is_wide(plane.width);
    const uint32_t step = wide ? kSparseStep : 1;
    const uint8x16_t columns = wide ? vreinterpretq_u8_u32(vdupq_n_u32(0xFF)) : vdupq_n_u8(0xFF);
    const uint8x16_t lo = vdupq_n_u8(kFirstNonBlack);
    const uint8x16_t hi = vdupq_n_u8(threshold);
    const uint32_t end16 = plane.width & ~15u;
    uint32x4_t count = vdupq_n_u32(0), sum = vdupq_n_u32(0);
    DarkSampleStats stats{0, 0};
    for (uint32_t y = 0; y < plane.height; y += step) {
        const uint8_t* row = plane.row(y);
        // At most 120 steps per row: neither the byte counts nor the 16-bit
        // sums (2 * 255 per step) can wrap.
        uint8x16_t row_count = vdupq_n_u8(0);
        uint16x8_t row_sum = vdupq_n_u16(0);
        for (uint32_t x = 0; x < end16; x += 16) {
            const uint8x16_t p = vld1q_u8(row + x);
            const uint8x16_t counted = vandq_u8(vandq_u8(vcgeq_u8(p, lo), vcleq_u8(p, hi)), columns);
            row_count = vsubq_u8(row_count, counted);
            row_sum = vpadalq_u8(row_sum, vandq_u8(p, counted));
        }
        count = vpadalq_u16(count, vpaddlq_u8(row_count));
        sum = vpadalq_u16(sum, row_sum);
        add_dark_samples(row, end16, plane.width, step, threshold, stats);
    }
    stats.count += vaddvq_u32(count);
    stats.sum += vaddvq_u32(sum);
    return stats;
}

void dark_curve_rewrite_neon(Plane plane, uint8_t threshold, int16_t gain) {
    // A group opens when one of its samples p has p/2 < t/2, i.e. p < (t & ~1).
    const uint8_t gate = threshold & 0xFE;
    if (gate == 0) return;
    alignas(16) uint8_t map[256];
    dark_curve_map(threshold, gain, map);
    const MapTables tables = load_map(map);
    const uint8x16_t gate_v = vdupq_n_u8(gate);
    const uint32_t groups = rewrite_groups(plane.width);
    const uint32_t pair_end = (groups & ~1u) * kGroup;
    for (uint32_t y = 0; y < plane.height; ++y) {
        uint8_t* row = plane.row(y);
        for (uint32_t x = 0; x < pair_end; x += 16) {
            const uint8x16_t p = vld1q_u8(row + x);
            // Per group of 8: nonzero when a sample lies below the gate.
            const uint64x2_t open = vreinterpretq_u64_u8(vcltq_u8(p, gate_v));
            const bool open_low = vgetq_lane_u64(open, 0) != 0;
            const bool open_high = vgetq_lane_u64(open, 1) != 0;
            if (!open_low && !open_high) continue;
            const uint8x16_t r = look_up(tables, p);
            if (open_low && open_high) {
                vst1q_u8(row + x, r);
            } else if (open_low) {
                vst1_u8(row + x, vget_low_u8(r));
            } else {
                vst1_u8(row + x + 8, vget_high_u8(r));
            }
        }
        if (pair_end != groups * kGroup) {
            const uint8x8_t p = vld1_u8(row + pair_end);
            if (vget_lane_u64(vreinterpret_u64_u8(vclt_u8(p, vget_low_u8(gate_v))), 0) != 0)
                vst1_u8(row + pair_end, look_up(tables, p));
        }
    }
}

}  // namespace zanfor
