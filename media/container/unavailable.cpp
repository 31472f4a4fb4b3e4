// SPDX-License-Identifier: BSD-2-Clause
// The container functions of a build without FFmpeg's libraries.
#include "media_error.h"
#include "zanfor_container.h"

namespace zanfor::media::container {

// Stands in for the container functions when FFmpeg's libraries are absent, answering no to each
// question and refusing to open an input.
bool available() { return false; }

std::string build_note() {
    return "containers: none (built without FFmpeg's libraries: reads Y4M, raw YUV, PGM/PPM and PNG only, "
           "not MP4, Matroska, MOV, WebM, AVI or MPEG-TS)";
}

// Throws on each call; the file is used for its name alone and the request is ignored.
std::unique_ptr<FrameInput> open_input(InputFile& file, const OutputRequest&) {
    throw MediaError(file.name() +
                     ": unknown format: not Y4M, PGM, PPM or PNG; this zanfor was built without FFmpeg's libraries, so it cannot "
                     "read MP4, Matroska, MOV, WebM, AVI, MPEG-TS or other containers (for raw planar YUV give "
                     "--size WxH and --format)");
}

// Since open_input never returns, no input can have come from it.
bool is_container(const FrameInput&) { return false; }

bool knows_muxer(const std::string&) { return false; }

}  // namespace zanfor::media::container
