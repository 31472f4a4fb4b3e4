// SPDX-License-Identifier: BSD-2-Clause
// zanfor_container: video in containers read and written through FFmpeg's
// libraries. The enhanced video stream is decoded into frames for the
// tool's pipeline and encoded again; every other stream is copied packet
// for packet, and chapters, metadata, dispositions, side data (rotation),
// timestamps and colour tags are kept.
//
// A build without the libraries has the same functions: available() is
// false and opening an input throws, saying what such a build reads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame.h"
#include "input_file.h"

namespace zanfor::media::container {

// What the encoder of the enhanced video is to be; unset fields take the
// default for the input's codec family (see encoder_table.h).
struct EncoderRequest {
    std::optional<std::string> codec;   // an FFmpeg encoder name: libx264, ffv1, ...
    std::optional<uint32_t> crf;        // constant-quality level, in the encoder's own scale
    std::optional<std::string> preset;  // the encoder's speed preset
    std::vector<std::pair<std::string, std::string>> options;  // further encoder options, in order
};

struct OutputRequest {
    std::string muxer;  // FFmpeg's name of the output container: "mp4", "matroska", ...
    EncoderRequest encoder;
};

// Whether this build reads and writes containers.
bool available();
// One line for --version: the libraries' versions, or what such a build
// cannot read.
std::string build_note();

// Opens file as a container and its best video stream for decoding. Frames
// come with their luma plane in Frame::bytes (stride = width samples) and
// their sample traits; make_output writes the container request names.
// Throws MediaError naming the file: not a container FFmpeg can read, no
// video stream, a video stream it cannot decode, a frame the tool cannot
// enhance.
std::unique_ptr<FrameInput> open_input(InputFile& file, const OutputRequest& output);

// Whether input was opened by open_input.
bool is_container(const FrameInput& input);

// Whether FFmpeg's libraries know a muxer of this name (for -f).
bool knows_muxer(const std::string& name);

}  // namespace zanfor::media::container
