#include "../dark_curve.h"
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
        const uint8_t* row = plane.row(y);
        for (uint32_t x = 0; x < plane.width; x += step) {
            const uint8_t p = row[x];
            if (p >= kFirstNonBlack && p <= threshold) {
                ++stats.count;
                stats.sum += p;
            }
        }
    }
    return stats;
}

void dark_curve_rewrite_c(Plane plane, uint8_t threshold, int16_t gain) {
    uint8_t map[256];
    dark_curve_map(threshold, gain, map);
    const uint32_t groups = rewrite_groups(plane.width);
    for (uint32_t y = 0; y < plane.height; ++y) {
        uint8_t* group = plane.row(y);
        for (uint32_t i = 0; i < groups; ++i, group += kGroup) {
            bool open = false;
            for (uint32_t j = 0; j < kGroup; ++j) open |= dark_curve_gate_opens(group[j], threshold);
            if (!open) continue;  // a closed group is neither computed nor written
            for (uint32_t j = 0; j < kGroup; ++j) group[j] = map[group[j]];
        }
    }
}

}  // namespace zanfor
