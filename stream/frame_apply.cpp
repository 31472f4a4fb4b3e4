// SPDX-License-Identifier: BSD-2-Clause
#include "frame_apply.h"

#include <cstddef>

#include "black_stretch.h"
#include "dark_curve.h"
#include "kernel_table.h"

namespace zanfor::stream {

namespace {

// The samples after the last whole group of 8 in each row, treated as one
// more group: in mode 1 it is rewritten only when the library's gate would
// open for one of its samples, as for every other group.
void apply_row_tails(const ZanforFramePlan& plan, const Plane& area) {
    const uint32_t tail = area.width % kGroup;
    const uint32_t start = area.width - tail;
    const auto level = static_cast<uint8_t>(plan.applied.threshold_or_black);
    const auto mode1_gain = static_cast<int16_t>(plan.applied.gain);
    const auto mode2_gain = static_cast<uint16_t>(plan.applied.gain);
    for (uint32_t y = 0; y < area.height; ++y) {
        uint8_t* samples = area.row(y) + start;
        if (plan.mode == 1) {
            bool open = false;
            for (uint32_t i = 0; i < tail && !open; ++i) open = dark_curve_gate_opens(samples[i], level);
            if (!open) continue;
            for (uint32_t i = 0; i < tail; ++i) samples[i] = dark_curve_sample(samples[i], level, mode1_gain);
        } else {
            for (uint32_t i = 0; i < tail; ++i) samples[i] = black_stretch_sample(samples[i], level, mode2_gain);
        }
    }
}

}  // namespace

void apply_plan(const ZanforFramePlan& plan, uint8_t* base, uint32_t stride) {
    if ((plan.strength & 0xFFu) == 0) return;
    const Plane area{base + static_cast<std::size_t>(plan.area_y) * stride + plan.area_x, stride, plan.area_width,
                     plan.area_height};
    const KernelTable& kernels = active_kernels();
    if (plan.mode == 1) {
        const auto threshold = static_cast<uint8_t>(plan.applied.threshold_or_black);
        // t = 0 opens no group, as in the library.
        if (threshold == 0) return;
        kernels.dark_curve_rewrite(area, threshold, static_cast<int16_t>(plan.applied.gain));
    } else {
        kernels.black_stretch_rewrite(area, static_cast<uint8_t>(plan.applied.threshold_or_black),
                                      static_cast<uint16_t>(plan.applied.gain));
    }
    if (plan.edges == ZANFOR_EDGES_WHOLE && area.width % kGroup != 0) apply_row_tails(plan, area);
}

}  // namespace zanfor::stream
