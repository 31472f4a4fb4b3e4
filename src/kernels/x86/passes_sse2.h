// SPDX-License-Identifier: BSD-2-Clause
// The SSE2 passes (the x86-64 baseline): 16 samples per step.
#pragma once

#include "../kernel_table.h"

namespace zanfor {

uint32_t brightness_sum_sse2(Plane plane);
DarkSampleStats dark_stats_sse2(Plane plane, uint8_t threshold);
void dark_curve_rewrite_sse2(Plane plane, uint8_t threshold, int16_t gain);
BlackLevelCounts black_level_search_sse2(Plane plane);
void black_stretch_rewrite_sse2(Plane plane, uint8_t black_level, uint16_t gain);

}  // namespace zanfor
