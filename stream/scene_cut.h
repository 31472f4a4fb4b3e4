// SPDX-License-Identifier: BSD-2-Clause
// Scene cuts, told from the frames themselves: each frame is reduced to a
// small grid of block means, and a cut is a change of the picture's
// structure (the blocks beyond the frame's overall change) in most of the
// blocks, large both in levels and against the contrast of the two frames,
// or a jump of the whole frame's level. A fade scales the structure a
// little from frame to frame and is not a cut; a pan moves it a little; a
// different picture replaces it. Medians throughout: an event that covers
// fewer than half the blocks (a subtitle, an object passing) moves none of
// them.
#pragma once

#include <array>
#include <cstdint>

namespace zanfor::stream {

struct Thumbnail {
    static constexpr uint32_t kColumns = 8;
    static constexpr uint32_t kRows = 6;
    static constexpr uint32_t kCells = kColumns * kRows;
    std::array<int32_t, kCells> cells{};  // block means in 1/16 level
    // The cells' median distance from their median, kept once a cut test
    // has taken it (-1 until then): a frame meets several cut tests (the
    // next frame's, the earlier scenes'), a steady picture none that need it.
    mutable int32_t contrast = -1;
};

// Block means of the plane (at least 8 x 24 samples) from two rows in
// each band of rows, read whole. The rows are multiples of 4, which both
// kernels' statistics passes have just read on a wide frame.
Thumbnail make_thumbnail(const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height);

// What changed from one frame to the next, from one median of the
// blocks' changes.
struct ThumbnailChange {
    // How much the whole picture moved, in 1/16 level: the median of its
    // blocks' changes, which an event over fewer than half the blocks (a
    // subtitle, a box) does not move and a fade does.
    int32_t overall;
    // Whether the change is a cut.
    bool cut;
};
ThumbnailChange compare_thumbnails(const Thumbnail& before, const Thumbnail& after);

}  // namespace zanfor::stream
