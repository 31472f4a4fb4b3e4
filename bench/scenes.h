// SPDX-License-Identifier: BSD-2-Clause
// Planes for the benchmarks. Video never repeats a frame, so every content
// comes as a set of distinct frames that the benchmark feeds in turn: photo
// content (a PGM picture at different shifts), consecutive frames of a clip,
// and the worst case of each mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Scene {
    uint32_t width, height, stride;
    std::vector<uint8_t> bytes;  // (height - 1) * stride + width, pads zero
    std::string source;          // where the content came from
};

using Frames = std::vector<Scene>;

// How many distinct frames a rotating set holds at least.
inline constexpr unsigned kRotatingFrames = 8;

// The sample picture at this size (or a synthetic scene without one), as
// kRotatingFrames copies shifted by different amounts, like a slow pan.
Frames photo_frames(uint32_t width, uint32_t height, uint32_t stride);

// Consecutive frames of the sample clip, resampled to the size; empty when
// the clip is missing.
Frames clip_frames(uint32_t width, uint32_t height, uint32_t stride);

// Mode 1's worst case: every group of 8 holds a sample below the threshold,
// so every group is computed and written. Frames differ in their noise.
Frames every_group_open(uint32_t width, uint32_t height, uint32_t stride);

// Mode 2's worst case: the values spread over the whole shadow-lift window,
// so no step of 32 samples can skip the lift. Frames differ in their noise.
Frames spread_over_lift_window(uint32_t width, uint32_t height, uint32_t stride);

}  // namespace bench
