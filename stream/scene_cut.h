// SPDX-License-Identifier: BSD-2-Clause
// Scene cuts, told from the frames themselves: each frame is reduced to a
// small grid of block means, and a cut is a change of the picture's
// structure (the blocks relative to their mean) in most of the blocks that
// is large both in levels and against the contrast of the two frames, or a
// jump of the
// whole frame's level. A fade scales the structure a little from frame to
// frame and is not a cut; a pan moves it a little; a different picture
// replaces it.
#pragma once

#include <array>
#include <cstdint>

namespace zanfor::stream {

struct Thumbnail {
    static constexpr uint32_t kColumns = 16;
    static constexpr uint32_t kRows = 9;
    std::array<uint16_t, kColumns * kRows> cells{};  // block means in 1/16 level
};

// Block means of the plane (at least 16 x 9 samples), from about 36 of its
// rows, read whole.
Thumbnail make_thumbnail(const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height);

struct SceneChange {
    double level;      // median change of the blocks, in levels
    double structure;  // median change of the blocks beyond that, in levels
    double contrast;   // the larger median deviation of a frame's blocks from their median
};

SceneChange scene_change(const Thumbnail& before, const Thumbnail& after);

// Whether the change from one frame to the next is a cut.
bool is_scene_cut(const SceneChange& change);

}  // namespace zanfor::stream
