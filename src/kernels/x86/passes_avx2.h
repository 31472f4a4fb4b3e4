// SPDX-License-Identifier: BSD-2-Clause
// The AVX2 passes: 32 samples per step. Only built into a table that is
// chosen when the CPU and the operating system both support AVX2.
#pragma once

#include "../kernel_table.h"

namespace zanfor {

uint32_t brightness_sum_avx2(Plane plane);
DarkSampleStats dark_stats_avx2(Plane plane, uint8_t threshold);
void dark_curve_rewrite_avx2(Plane plane, uint8_t threshold, int16_t gain);
BlackLevelCounts black_level_search_avx2(Plane plane);
void black_stretch_rewrite_avx2(Plane plane, uint8_t black_level, uint16_t gain);

}  // namespace zanfor
