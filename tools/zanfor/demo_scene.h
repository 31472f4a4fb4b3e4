// SPDX-License-Identifier: BSD-2-Clause
// The demo's synthetic video: a dark, low-contrast 720 x 576 4:2:0 scene
// with gradients, texture, shapes, a moving ball and a little noise. Every
// frame is a pure function of its number, so every run gives the same bytes.
#pragma once

#include <cstdint>

#include "frame_geometry.h"
#include "tool_error.h"

namespace zanfor::cli {

inline constexpr FrameGeometry kDemoGeometry{720, 576, ChromaLayout::k420};
inline constexpr uint32_t kDemoFramesPerSecond = 25;
inline constexpr const char* kDemoY4mHeader = "YUV4MPEG2 W720 H576 F25:1 Ip A1:1 C420jpeg\n";

// Writes frame number of count into planes: Y, then U, then V, as
// kDemoGeometry lays them out.
void draw_demo_frame(uint32_t number, uint32_t count, uint8_t* planes);

}  // namespace zanfor::cli
