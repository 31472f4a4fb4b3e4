// SPDX-License-Identifier: BSD-2-Clause
#include "frame_planner.h"

#include <algorithm>

namespace zanfor::vapoursynth {

// Turns requests for frames in any order into plans made in clip order. frames_for() names the
// source frames to fetch, and plan() then has judge_until() push them through one shared stream
// under mutex_, storing the plans as they come out. Without smoothing and with the full area, no
// shared stream is made and each request uses a stream of its own.
FramePlanner::FramePlanner(const ZanforStreamSettings& settings, int frame_count)
    : settings_(settings),
      frame_count_(frame_count),
      per_frame_(settings.smooth_frames == 0 && settings.active_area == ZANFOR_ACTIVE_AREA_FULL) {
    if (!per_frame_) stream_ = zanfor_stream_new(&settings_);
}

FramePlanner::~FramePlanner() { zanfor_stream_free(stream_); }

FrameSpan FramePlanner::frames_for(int n) {
    if (per_frame_) return {n, n};
    const std::lock_guard<std::mutex> lock(mutex_);
    if (static_cast<std::size_t>(n) < plans_.size()) return {n, n};
    const int waits = static_cast<int>(zanfor_stream_delay(stream_));
    // With 100 frames, 32 judged and a delay of 12, asking for frame 95 gives 32 to 99, as 107 is
    // past the end.
    return {judged_, std::min(n + waits, frame_count_ - 1)};
}

bool FramePlanner::judge_until(int n, LumaSource& source) {
    while (plans_.size() <= static_cast<std::size_t>(n)) {
        if (judged_ >= frame_count_) return false;
        ZanforPlane plane;
        if (!source.open(judged_, &plane)) return false;
        const int refused = zanfor_stream_push(stream_, &plane);
        // Released before the result is looked at, so a refused plane is let go too.
        source.release(judged_);
        if (refused != 0) return false;
        // The last frame ends the stream: the plans look-ahead held back
        // come out.
        if (++judged_ == frame_count_) zanfor_stream_finish(stream_);
        ZanforFramePlan ready;
        while (zanfor_stream_pop(stream_, &ready) == 0) plans_.push_back(ready);
    }
    return true;
}

bool FramePlanner::plan(int n, LumaSource& source, ZanforFramePlan* plan) {
    if (per_frame_) {
        // A stream of one frame: its plan is the frame's own.
        ZanforStream* alone = zanfor_stream_new(&settings_);
        ZanforPlane plane;
        bool made = alone != nullptr && source.open(n, &plane);
        if (made) {
            made = zanfor_stream_plan_frame(alone, &plane, plan) == 0;
            source.release(n);
        }
        zanfor_stream_free(alone);
        return made;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!judge_until(n, source)) return false;
    *plan = plans_[static_cast<std::size_t>(n)];
    return true;
}

}  // namespace zanfor::vapoursynth
