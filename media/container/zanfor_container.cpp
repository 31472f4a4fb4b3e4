// SPDX-License-Identifier: BSD-2-Clause
#include "zanfor_container.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "container_input.h"

namespace zanfor::media::container {

// Connects the container interface to FFmpeg's libraries, handing inputs to ContainerInput and
// muxer names to libavformat.
bool available() { return true; }

std::string build_note() {
    return std::string("containers: through FFmpeg's libraries (libavformat ") + AV_STRINGIFY(LIBAVFORMAT_VERSION) +
           ", libavcodec " + AV_STRINGIFY(LIBAVCODEC_VERSION) + ")";
}

std::unique_ptr<FrameInput> open_input(InputFile& file, const OutputRequest& output) {
    // The session is built first from the file and the output request, so a throw there leaves no
    // input behind.
    return std::make_unique<ContainerInput>(std::make_shared<Session>(file, output));
}

bool is_container(const FrameInput& input) { return dynamic_cast<const ContainerInput*>(&input) != nullptr; }

// With no file name or MIME type given, the short name alone decides the match.
bool knows_muxer(const std::string& name) { return av_guess_format(name.c_str(), nullptr, nullptr) != nullptr; }

}  // namespace zanfor::media::container
