// SPDX-License-Identifier: BSD-2-Clause
// The stream layer's options of enhance, inspect and compare: --smooth
// FRAMES, --active-area auto|full and --edges whole|library.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "arguments.h"
#include "zanfor_stream.h"

// The options' lines in the commands' usage texts, joined to each text
// where it is written.
#define ZANFOR_STREAM_OPTIONS_USAGE                                                          \
    "  --smooth FRAMES   smooth the parameters over this many frames: 0 (off, the\n"        \
    "                    default) to 250; restarts at scene cuts\n"                         \
    "  --active-area A   full (default), or auto: only the picture inside steady\n"         \
    "                    letterbox or pillarbox bars, which stay as they are\n"            \
    "  --edges E         whole (default): the last width mod 8 samples of each row get\n"  \
    "                    the frame's map too; library: exactly the library's bytes\n"

namespace zanfor::cli {

struct StreamOptions {
    uint32_t smooth_frames = 0;
    ZanforActiveArea active_area = ZANFOR_ACTIVE_AREA_FULL;
    ZanforEdges edges = ZANFOR_EDGES_WHOLE;

    // Each frame's output depends on that frame alone: nothing a stream
    // keeps between frames changes it, so frames need no judging in order.
    bool per_frame() const { return smooth_frames == 0 && active_area == ZANFOR_ACTIVE_AREA_FULL; }
    ZanforStreamSettings settings(uint32_t mode, uint32_t strength) const {
        return ZanforStreamSettings{mode, strength, smooth_frames, active_area, edges, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF};
    }
};

// The option names, for parse_arguments.
std::set<std::string> stream_option_names();

// Throws UsageError for a value out of range or unknown.
StreamOptions stream_options(const Arguments& arguments);


}  // namespace zanfor::cli
