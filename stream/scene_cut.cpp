// SPDX-License-Identifier: BSD-2-Clause
#include "scene_cut.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "sum_bytes.h"

namespace zanfor::stream {

namespace {

constexpr uint32_t kCells = Thumbnail::kCells;
constexpr uint32_t kRowsPerBand = 2;
constexpr int32_t kLevel = 16;  // cells hold 1/16 level

// In a cut, most blocks change beyond the frame's overall change by at
// least this many levels...
constexpr int32_t kCutLevels = 4 * kLevel;
// ...and by at least half of the frames' own contrast, so that a pan over
// a busy picture is not taken for one.
constexpr int32_t kCutShareOfContrastDivisor = 2;
// A jump of the whole frame's level this large is a cut whatever the
// structure; a fade moves a few levels a frame.
constexpr int32_t kCutLevelJump = 20 * kLevel;

using Cells = std::array<int32_t, kCells>;

// Where column c of blocks starts: on a multiple of 16 samples, so that
// the vector sums have no tail but at the row's end, when the blocks are
// at least 16 wide (rounding down then keeps every block non-empty).
constexpr uint32_t kAlignedFrom = 16 * Thumbnail::kColumns;
constexpr uint32_t column_start(uint32_t c, uint32_t width) {
    if (c == Thumbnail::kColumns) return width;
    const uint32_t start = c * width / Thumbnail::kColumns;
    return width >= kAlignedFrom ? start & ~15u : start;
}

// The value of rank kCells / 2 (what nth_element would put there), by
// counting: a cell's rank in a stable sort is the number of cells before it
// in the order of (value, index), and exactly one cell has each rank. With
// the index in the low bits of a key the order is one signed compare, so
// each cell's rank is one branch-free pass over the keys that compilers
// vectorise; several medians are taken every frame, and nth_element's
// branches on 48 cells mispredict about half the time. The cells (block
// means, their changes and distances, all within +-2^14) leave the key
// room to spare.
int32_t median(const Cells& values) {
    constexpr uint32_t kIndexBits = 6;
    static_assert(kCells <= 1u << kIndexBits);
    std::array<int32_t, kCells> keys;
    for (uint32_t i = 0; i < kCells; ++i)
        keys[i] = static_cast<int32_t>(static_cast<uint32_t>(values[i]) << kIndexBits | i);
    int32_t middle = 0;
    for (uint32_t i = 0; i < kCells; ++i) {
        const int32_t key = keys[i];
        uint32_t rank = 0;
        for (uint32_t j = 0; j < kCells; ++j) rank += keys[j] < key ? 1u : 0u;
        middle = rank == kCells / 2 ? values[i] : middle;
    }
    return middle;
}

// The median distance of a frame's blocks from their median.
int32_t contrast_of(const Cells& cells) {
    const int32_t centre = median(cells);
    Cells deviation;
    for (uint32_t i = 0; i < kCells; ++i) deviation[i] = std::abs(cells[i] - centre);
    return median(deviation);
}

int32_t contrast(const Thumbnail& t) {
    if (t.contrast < 0) t.contrast = contrast_of(t.cells);
    return t.contrast;
}

}  // namespace

Thumbnail make_thumbnail(const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height) {
    Thumbnail t;
    for (uint32_t band = 0; band < Thumbnail::kRows; ++band) {
        const uint32_t top = band * height / Thumbnail::kRows;
        const uint32_t band_height = (band + 1) * height / Thumbnail::kRows - top;
        std::array<uint32_t, Thumbnail::kColumns> sums{};
        for (uint32_t r = 0; r < kRowsPerBand; ++r) {
            // Rows a quarter and three quarters down the band, rounded to a multiple of 4.
            const uint32_t y = (top + band_height * (2 * r + 1) / (2 * kRowsPerBand)) & ~3u;
            const uint8_t* row = base + static_cast<std::size_t>(y) * stride;
            for (uint32_t c = 0; c < Thumbnail::kColumns; ++c)
                sums[c] += sum_bytes(row + column_start(c, width), column_start(c + 1, width) - column_start(c, width));
        }
        for (uint32_t c = 0; c < Thumbnail::kColumns; ++c) {
            const uint32_t samples = kRowsPerBand * (column_start(c + 1, width) - column_start(c, width));
            t.cells[band * Thumbnail::kColumns + c] = static_cast<int32_t>(sums[c] * kLevel / samples);
        }
    }
    return t;
}

namespace {

Cells differences(const Thumbnail& before, const Thumbnail& after) {
    Cells difference;
    for (uint32_t i = 0; i < kCells; ++i) difference[i] = after.cells[i] - before.cells[i];
    return difference;
}

}  // namespace

ThumbnailChange compare_thumbnails(const Thumbnail& before, const Thumbnail& after) {
    const Cells difference = differences(before, after);
    const int32_t shift = median(difference);
    if (std::abs(shift) >= kCutLevelJump) return ThumbnailChange{shift, true};
    Cells change;
    for (uint32_t i = 0; i < kCells; ++i) change[i] = std::abs(difference[i] - shift);
    const int32_t structure = median(change);
    // The contrast only where the structure has changed enough to matter.
    if (structure < kCutLevels) return ThumbnailChange{shift, false};
    return ThumbnailChange{shift, structure * kCutShareOfContrastDivisor >= std::max(contrast(before), contrast(after))};
}

}  // namespace zanfor::stream
