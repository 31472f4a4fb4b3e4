// SPDX-License-Identifier: BSD-2-Clause
// The plane and sampling grids shared by every kernel and every path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zanfor {

// Non-owning view of a luma plane; sample (x, y) is base[y * stride + x].
struct Plane {
    uint8_t* base;
    uint32_t stride;
    uint32_t width;
    uint32_t height;

    uint8_t* row(uint32_t y) const { return base + static_cast<std::size_t>(y) * stride; }
};

// Planes wider than this are judged from grids of every fourth row and column.
inline constexpr uint32_t kWideFrameWidth = 352;
inline constexpr uint32_t kSparseStep = 4;

// Samples 0..18 are black; both kernels start their dark statistics at 19.
inline constexpr uint8_t kFirstNonBlack = 19;

constexpr bool is_wide(uint32_t width) { return width > kWideFrameWidth; }

// Mode 1's brightness grid on a wide plane: rows 0, 4, ... of the complete
// groups of four rows only, and in each row the samples 0, 4, ..., 44 of each
// whole block of 48. Columns past the last whole block are never sampled.
inline constexpr uint32_t kBrightnessBlock = 48;
constexpr uint32_t brightness_blocks(uint32_t width) { return width / kBrightnessBlock; }
constexpr uint32_t brightness_grid_rows(uint32_t height) { return height / kSparseStep; }
constexpr uint32_t brightness_grid_columns(uint32_t width) { return brightness_blocks(width) * kBrightnessBlock; }

// The other sparse grid (mode 1's dark statistics, mode 2's histogram): rows
// 0, 4, ... below height, including the first row of a partial group, and
// columns 0, 4, ... below width.
constexpr uint32_t sparse_grid_rows(uint32_t height) { return (height + kSparseStep - 1) / kSparseStep; }

// The rewrite passes work on whole groups of 8 from each row's first sample.
inline constexpr uint32_t kGroup = 8;
constexpr uint32_t rewrite_groups(uint32_t width) { return width / kGroup; }

}  // namespace zanfor
