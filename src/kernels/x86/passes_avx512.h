// SPDX-License-Identifier: BSD-2-Clause
// The AVX-512 passes (F, BW, VL and VBMI): 64 samples per step. Only built
// into a table that is chosen when the CPU has all four and the operating
// system saves the opmask and ZMM registers.
#pragma once

#include "../kernel_table.h"

namespace zanfor {

uint32_t brightness_sum_avx512(Plane plane);
DarkSampleStats dark_stats_avx512(Plane plane, uint8_t threshold);
void dark_curve_rewrite_avx512(Plane plane, uint8_t threshold, int16_t gain);
BlackLevelCounts black_level_search_avx512(Plane plane);
void black_stretch_rewrite_avx512(Plane plane, uint8_t black_level, uint16_t gain);

}  // namespace zanfor
