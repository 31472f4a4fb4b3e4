// SPDX-License-Identifier: BSD-2-Clause
// Enhancing the frames of one run through the stream layer: each frame's
// plan is made in input order (on the pipeline's reader thread) and
// applied on whichever worker takes the frame, so the bytes are those of a
// one-frame-at-a-time run whatever the number of threads. When nothing a
// stream keeps between frames can change a frame's output, every frame is
// planned and applied on its worker instead.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "stream_options.h"
#include "zanfor_stream.h"

namespace zanfor::cli {

class StreamEnhancer {
public:
    StreamEnhancer(const StreamOptions& options, uint32_t mode, uint32_t strength);
    ~StreamEnhancer();
    StreamEnhancer(const StreamEnhancer&) = delete;
    StreamEnhancer& operator=(const StreamEnhancer&) = delete;

    // Whether judge must see every frame, in input order, before enhance.
    bool judges_in_order() const { return stream_ != nullptr; }

    // In input order, once per frame. Throws ToolError, naming source and
    // the frame, for a frame the library would refuse.
    void judge(uint64_t frame, const ZanforPlane& luma, const std::string& source);

    // Any thread, after judge when judges_in_order(). Throws like judge.
    void enhance(uint64_t frame, const ZanforPlane& luma, const std::string& source);

private:
    ZanforStreamSettings settings_;
    ZanforStream* stream_ = nullptr;  // only when frames are judged in order
    std::mutex mutex_;
    std::unordered_map<uint64_t, ZanforFramePlan> plans_;  // judged, not yet enhanced
};

}  // namespace zanfor::cli
