// SPDX-License-Identifier: BSD-2-Clause
// The stream layer's options of enhance, inspect and compare: --smooth
// FRAMES, --active-area full|auto, --edges whole|library, --range
// auto|full|limited and --lookahead off|on, named, checked and defaulted by
// the stream layer's settings vocabulary.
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
    "                    the frame's map too; library: exactly the library's bytes\n"  \
    "  --range R         auto (default), full or limited (16 to 235, kept within\n"    \
    "                    them). auto takes Y4M's XCOLORRANGE; untagged Y4M and raw\n"    \
    "                    YUV are taken as limited, as players take them; yuvj\n"        \
    "                    formats and pictures (PGM, PPM, PNG) are full\n"              \
    "  --lookahead L     on (default): the smoothing window is centred on each frame,\n" \
    "                    so fades are followed without lag (smooth/2 frames are held);\n" \
    "                    off: earlier frames only, as live players do\n"

namespace zanfor::cli {

// zanfor_stream_default_settings, but with the look-ahead on: a file can
// wait for the frames after each.
ZanforStreamSettings default_stream_settings();

struct StreamOptions {
    // Mode and strength are each command's, given to settings().
    ZanforStreamSettings values = default_stream_settings();

    // Each frame's output depends on that frame alone: nothing a stream
    // keeps between frames changes it, so frames need no judging in order.
    bool per_frame() const {
        return values.smooth_frames == 0 && values.active_area == ZANFOR_ACTIVE_AREA_FULL;
    }
    ZanforStreamSettings settings(uint32_t mode, uint32_t strength) const {
        ZanforStreamSettings settings = values;
        settings.mode = mode;
        settings.strength = strength;
        return settings;
    }
};

// The option names, for parse_arguments.
std::set<std::string> stream_option_names();

// Throws UsageError for a value out of range or unknown.
StreamOptions stream_options(const Arguments& arguments);

}  // namespace zanfor::cli
