// SPDX-License-Identifier: BSD-2-Clause
// Enhancing the frames of one run through the stream layer: each frame's
// plan is made in input order (on the pipeline's reader thread) and
// applied on whichever worker takes the frame, so the bytes are those of a
// one-frame-at-a-time run whatever the number of threads. With a
// look-ahead a frame's plan comes out only once smooth/2 later frames are
// judged, so a worker that takes a frame waits for its plan, and the ring
// must hold that many frames more (delay()). When nothing a stream keeps
// between frames can change a frame's output, every frame is planned and
// applied on its worker instead.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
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
    // How many frames after a frame must be judged before it can be enhanced.
    uint32_t delay() const { return stream_ != nullptr ? zanfor_stream_delay(stream_) : 0; }

    // In input order, once per frame. Throws ToolError, naming source and
    // the frame, for a frame the library would refuse.
    void judge(uint64_t frame, const ZanforPlane& luma, const std::string& source);
    // Once, after the last frame was judged (or judging stopped): the plans
    // still waiting for later frames are made.
    void judged_all();

    // In input order, before judging the first frame of a stream joined to
    // the one before: the frames before it get their plans, and it starts
    // a new scene.
    void start_new_scene();

    // Any thread, after judge when judges_in_order(); waits for the frame's
    // plan. Throws like judge.
    void enhance(uint64_t frame, const ZanforPlane& luma, const std::string& source);

private:
    void take_ready_plans();  // with mutex_ held

    ZanforStreamSettings settings_;
    ZanforStream* stream_ = nullptr;  // only when frames are judged in order
    std::mutex mutex_;
    std::condition_variable plan_ready_;
    bool all_judged_ = false;
    std::unordered_map<uint64_t, ZanforFramePlan> plans_;  // made, not yet applied, by the caller's frame number
    std::deque<uint64_t> judged_;  // the caller's numbers of the frames pushed whose plans are not out yet
};

}  // namespace zanfor::cli
