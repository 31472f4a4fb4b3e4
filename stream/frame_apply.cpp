// SPDX-License-Identifier: BSD-2-Clause
#include "frame_apply.h"

#include <cstddef>
#include <cstring>

#include "black_stretch.h"
#include "dark_curve.h"
#include "frame_passes.h"
#include "kernel_table.h"
#include "plan_map.h"
#include "sample_coding.h"
#include "stream_limits.h"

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

void apply_library_plane(const KernelTable& kernels, const ZanforFramePlan& plan, uint8_t* base, uint32_t stride) {
    const Plane area{base + static_cast<std::size_t>(plan.area_y) * stride + plan.area_x, stride, plan.area_width,
                     plan.area_height};
    if (plan.mode == 1) {
        kernels.dark_curve_rewrite(area, static_cast<uint8_t>(plan.applied.threshold_or_black),
                                   static_cast<int16_t>(plan.applied.gain));
    } else {
        kernels.black_stretch_rewrite(area, static_cast<uint8_t>(plan.applied.threshold_or_black),
                                      static_cast<uint16_t>(plan.applied.gain));
    }
    if (plan.edges == ZANFOR_EDGES_WHOLE && area.width % kGroup != 0) apply_row_tails(plan, area);
}

void apply_through_view(const FramePasses& passes, const ZanforFramePlan& plan, const ZanforPlane& plane) {
    const uint32_t k = decimation(plane.width, plane.height);
    const uint32_t x0 = plan.area_x, y0 = plan.area_y;
    const uint32_t x_end = x0 + plan.area_width, y_end = y0 + plan.area_height;
    // The rectangle's view: columns [x0 / k, ceil(x_end / k)).
    const uint32_t view_width = ceil_div(x_end, k) - x0 / k;
    const uint32_t whole_groups = view_width / kGroup;
    const bool whole_edges = plan.edges == ZANFOR_EDGES_WHOLE;
    if ((whole_edges ? view_width : whole_groups) == 0) return;
    // Group g covers frame columns [x0 + k 8 g, x0 + k 8 (g + 1)); library
    // edges stop the writes at the last whole group. The view's last column
    // may stand for fewer than k frame columns (an odd width with k = 2), so
    // whole groups can reach past the rectangle: cut there too.
    const uint32_t whole_end = x0 + whole_groups * k * kGroup;
    const uint32_t written = (whole_edges || whole_end > x_end ? x_end : whole_end) - x0;

    const WordCoding coding = plane.bits == 8 ? WordCoding{0, 0xFF, 0} : word_coding(plane.bits, plane.alignment);
    // The plan's own map: its seal has just been checked, and it is the
    // map plan_map() gave when the plan came out.
    ByteMap table;
    std::memcpy(table.data(), plan.map, sizeof plan.map);
    const bool library_map = plan.range == ZANFOR_RANGE_FULL;
    const ByteMapping bytes{table.data(), library_map ? plan.mode : 0,
                            static_cast<uint8_t>(plan.applied.threshold_or_black), plan.applied.gain};
    // Only words need the interpolation's knots.
    WordMap words{};
    if (plane.bits > 8) {
        words = word_map(table, coding, plan.range);
        words.mode = bytes.mode;
        words.level = bytes.level;
        words.gain = bytes.gain;
    }
    const auto write_row = [&](uint32_t y, WrittenSamples samples) {
        auto* row = static_cast<uint8_t*>(plane.base) + static_cast<std::size_t>(y) * plane.stride;
        if (plane.bits == 8)
            passes.map_bytes(row + x0, written, bytes, samples);
        else
            passes.map_words(reinterpret_cast<uint16_t*>(row) + x0, written, words, samples);
    };

    if (plan.mode == 2) {
        for (uint32_t y = y0; y < y_end; ++y) write_row(y, WrittenSamples{});
        return;
    }
    // Mode 1: the gate q / 2 < t / 2, that is q < t rounded down to even.
    const uint32_t judged_below = plan.applied.threshold_or_black & ~1u;
    const uint32_t below = first_sample_judged_at_least(judged_below, coding, plan.range) << coding.low_bits;
    if (k == 1) {
        // Each row is its own view row: the gate is read as it is written.
        for (uint32_t y = y0; y < y_end; ++y) write_row(y, WrittenSamples{nullptr, true, below});
        return;
    }
    // Bands of k rows share a view row, whose gate opens their groups.
    for (uint32_t band = y0; band < y_end; band += k) {
        auto* first_row = static_cast<uint8_t*>(plane.base) + static_cast<std::size_t>(band) * plane.stride;
        const GatedBand gate{plane.stride, band + k < y_end ? k : y_end - band, k, view_width, below};
        if (plane.bits == 8)
            passes.map_band_bytes(first_row + x0, written, bytes, gate);
        else
            passes.map_band_words(reinterpret_cast<uint16_t*>(first_row) + x0, written, words, gate);
    }
}

}  // namespace

void apply_plan_with(const FramePasses& passes, const KernelTable& kernels, const ZanforFramePlan& plan,
                     const ZanforPlane& plane) {
    if ((plan.strength & 0xFFu) == 0) return;
    // t = 0 opens no group, as in the library.
    if (plan.mode == 1 && plan.applied.threshold_or_black == 0) return;
    if (plane.bits == 8 && plan.range == ZANFOR_RANGE_FULL && decimation(plane.width, plane.height) == 1)
        apply_library_plane(kernels, plan, static_cast<uint8_t*>(plane.base), plane.stride);
    else
        apply_through_view(passes, plan, plane);
}

void apply_plan_with(const FramePasses& passes, const ZanforFramePlan& plan, const ZanforPlane& plane) {
    apply_plan_with(passes, active_kernels(), plan, plane);
}

void apply_plan(const ZanforFramePlan& plan, const ZanforPlane& plane) {
    apply_plan_with(active_frame_passes(), plan, plane);
}

}  // namespace zanfor::stream
