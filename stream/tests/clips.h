// SPDX-License-Identifier: BSD-2-Clause
// Small constructed clips of luma planes (stride = width) for the stream
// layer's tests, and what the library makes of their frames.
#pragma once

#include <cstdint>
#include <vector>

#include "zanfor_stream.h"

namespace zanfor::stream_test {

using Plane = std::vector<uint8_t>;

struct Clip {
    uint32_t width = 0, height = 0;
    std::vector<Plane> frames;
};

// A dark, busy picture seen through a window that pans by `pan` samples a
// frame; `pattern` picks one of several unrelated pictures.
Plane dark_texture(uint32_t width, uint32_t height, uint32_t frame, uint32_t pattern = 0, uint32_t pan = 2);
Clip dark_pan(uint32_t width, uint32_t height, uint32_t frames, uint32_t pattern = 0);

// The rectangle [x, x + w) x [y, y + h) of every frame in [first, last] set to value.
void fill_box(Clip& clip, uint32_t first, uint32_t last, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
              uint8_t value);

// The library's bytes for one plane.
Plane library_output(const Plane& in, uint32_t stride, uint32_t width, uint32_t height, uint32_t mode,
                     uint32_t strength);

// Frames [first, last] scaled from from % to to % of their levels above
// `black` in `steps` equal steps (a fade: 0 to 100 over steps + 1 frames
// is a fade-in; video fades to its black, 16 in limited range).
void scale_frames(Clip& clip, uint32_t first, uint32_t last, uint32_t from, uint32_t to, uint32_t steps,
                  uint8_t black = 0);

// The frames from `first` on through one fresh stream, as a host does it:
// push each frame, pop and apply the plans that are ready, finish at the
// end; the plans in plans when given. Throws when the stream holds more
// frames than zanfor_stream_delay says.
std::vector<Plane> stream_output(const Clip& clip, const ZanforStreamSettings& settings,
                                 std::vector<ZanforFramePlan>* plans = nullptr, std::size_t first = 0);

ZanforStreamSettings settings_for(uint32_t mode, uint32_t strength, uint32_t smooth,
                                  ZanforActiveArea area = ZANFOR_ACTIVE_AREA_FULL,
                                  ZanforEdges edges = ZANFOR_EDGES_LIBRARY,
                                  ZanforLookahead lookahead = ZANFOR_LOOKAHEAD_OFF);

double mean_of(const Plane& p);

}  // namespace zanfor::stream_test
