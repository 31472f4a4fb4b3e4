// SPDX-License-Identifier: BSD-2-Clause
// The stream layer's options of enhance, inspect and compare: --smooth
// FRAMES, --active-area auto|full and --edges whole|library.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "arguments.h"
#include "zanfor_stream.h"

namespace zanfor::cli {

struct StreamOptions {
    uint32_t smooth_frames = 0;
    ZanforActiveArea active_area = ZANFOR_ACTIVE_AREA_FULL;
    ZanforEdges edges = ZANFOR_EDGES_WHOLE;

    // Each frame's output depends on that frame alone: nothing a stream
    // keeps between frames changes it, so frames need no judging in order.
    bool per_frame() const { return smooth_frames == 0 && active_area == ZANFOR_ACTIVE_AREA_FULL; }
    ZanforStreamSettings settings(uint32_t mode, uint32_t strength) const {
        return ZanforStreamSettings{mode, strength, smooth_frames, active_area, edges};
    }
};

// The option names, for parse_arguments.
std::set<std::string> stream_option_names();

// Throws UsageError for a value out of range or unknown.
StreamOptions stream_options(const Arguments& arguments);

// The lines of the commands' usage texts.
extern const char* const kStreamOptionsUsage;

}  // namespace zanfor::cli
