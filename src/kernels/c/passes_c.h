// The portable per-sample passes, one function per entry of KernelTable.
#pragma once

#include "../kernel_table.h"

namespace zanfor {

uint32_t brightness_sum_c(Plane plane);
DarkSampleStats dark_stats_c(Plane plane, uint8_t threshold);
void dark_curve_rewrite_c(Plane plane, uint8_t threshold, int16_t gain);
void histogram_c(Plane plane, uint32_t hist[256]);
void black_stretch_rewrite_c(Plane plane, uint8_t black_level, uint16_t gain);

}  // namespace zanfor
