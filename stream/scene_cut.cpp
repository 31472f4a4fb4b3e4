// SPDX-License-Identifier: BSD-2-Clause
#include "scene_cut.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zanfor::stream {

namespace {

constexpr uint32_t kCells = Thumbnail::kColumns * Thumbnail::kRows;
constexpr uint32_t kSampledRows = 36;

// In a cut, most blocks change against the frame's mean by at least this
// many levels...
constexpr double kCutLevels = 4.0;
// ...and by at least this share of the frames' own contrast, so that a pan
// over a busy picture is not taken for one.
constexpr double kCutShareOfContrast = 0.5;
// A jump of the whole frame's level this large is a cut whatever the
// structure; a fade moves a few levels a frame.
constexpr double kCutLevelJump = 20.0;

// Medians rather than means throughout: an event that covers fewer than
// half the blocks (a subtitle, an object passing) moves none of them.
double median(std::array<double, kCells>& values) {
    std::nth_element(values.begin(), values.begin() + kCells / 2, values.end());
    return values[kCells / 2];
}

}  // namespace

Thumbnail make_thumbnail(const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height) {
    const uint32_t row_step = std::max<uint32_t>(1, height / kSampledRows);
    std::array<uint32_t, kCells> sums{};
    std::array<uint32_t, Thumbnail::kRows> rows_in_band{};
    for (uint32_t y = 0; y < height; y += row_step) {
        const uint8_t* row = base + static_cast<std::size_t>(y) * stride;
        const uint32_t band = y * Thumbnail::kRows / height;
        ++rows_in_band[band];
        for (uint32_t c = 0; c < Thumbnail::kColumns; ++c) {
            const uint32_t x0 = c * width / Thumbnail::kColumns;
            const uint32_t x1 = (c + 1) * width / Thumbnail::kColumns;
            uint32_t sum = 0;
            for (uint32_t x = x0; x < x1; ++x) sum += row[x];
            sums[band * Thumbnail::kColumns + c] += sum;
        }
    }
    Thumbnail t;
    for (uint32_t band = 0; band < Thumbnail::kRows; ++band) {
        for (uint32_t c = 0; c < Thumbnail::kColumns; ++c) {
            const uint64_t samples = uint64_t{rows_in_band[band]} *
                                     ((c + 1) * width / Thumbnail::kColumns - c * width / Thumbnail::kColumns);
            const uint32_t i = band * Thumbnail::kColumns + c;
            t.cells[i] = samples == 0 ? 0 : static_cast<uint16_t>(uint64_t{sums[i]} * 16 / samples);
        }
    }
    return t;
}

SceneChange scene_change(const Thumbnail& before, const Thumbnail& after) {
    std::array<double, kCells> difference, level_before, level_after;
    for (uint32_t i = 0; i < kCells; ++i) {
        difference[i] = static_cast<double>(after.cells[i]) - static_cast<double>(before.cells[i]);
        level_before[i] = before.cells[i];
        level_after[i] = after.cells[i];
    }
    const double shift = median(difference);
    const double centre_before = median(level_before), centre_after = median(level_after);
    std::array<double, kCells> change, deviation_before, deviation_after;
    for (uint32_t i = 0; i < kCells; ++i) {
        change[i] = std::fabs(static_cast<double>(after.cells[i]) - static_cast<double>(before.cells[i]) - shift);
        deviation_before[i] = std::fabs(before.cells[i] - centre_before);
        deviation_after[i] = std::fabs(after.cells[i] - centre_after);
    }
    constexpr double kLevel = 16.0;  // cells hold 1/16 level
    return SceneChange{std::fabs(shift) / kLevel, median(change) / kLevel,
                       std::max(median(deviation_before), median(deviation_after)) / kLevel};
}

bool is_scene_cut(const SceneChange& change) {
    if (change.level >= kCutLevelJump) return true;
    return change.structure >= kCutLevels && change.structure >= kCutShareOfContrast * change.contrast;
}

}  // namespace zanfor::stream
