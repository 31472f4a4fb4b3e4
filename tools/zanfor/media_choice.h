// SPDX-License-Identifier: BSD-2-Clause
// Which reader takes an input and which writer an output: the tool's own
// for Y4M, raw YUV and pictures, FFmpeg's libraries (zanfor_container) for
// every container, and for Y4M or pictures written into one.
#pragma once

#include <memory>
#include <string>

#include "arguments.h"
#include "frame.h"
#include "input_file.h"

namespace zanfor::cli {

// For inspect and compare: the frames of IN.
std::unique_ptr<FrameInput> open_input(InputFile& in, const Arguments& arguments);

// For enhance: the frames of IN, with make_output writing what OUT's
// extension (or -f) names. Throws UsageError for an extension the tool
// cannot honour, naming those it can, and ToolError for an output in
// another of the tool's own formats than the input's.
std::unique_ptr<FrameInput> open_input_for_output(InputFile& in, const Arguments& arguments, const std::string& out);

// The options of the encoder and container, for the usage texts.
#define ZANFOR_CONTAINER_OPTIONS_USAGE                                                          \
    "  -f, --container NAME   the output container, by FFmpeg's name (mp4, matroska, mov,\n"   \
    "                    webm, avi, mpegts): for standard output or a name without extension\n" \
    "  --codec NAME      the video encoder (default: the input's family: libx264 for H.264\n"    \
    "                    and others, libx265, libvpx-vp9, libsvtav1 or libaom-av1)\n"             \
    "  --crf N           its constant-quality level (default: 18 for libx264, 20 libx265,\n"      \
    "                    24 libvpx-vp9, 28 for AV1)\n"                                           \
    "  --preset P        its speed preset (libx264 and libx265: medium by default)\n"             \
    "  --encoder-option KEY=VALUE   any option of the encoder; repeatable\n"

}  // namespace zanfor::cli
