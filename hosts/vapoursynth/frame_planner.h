// SPDX-License-Identifier: BSD-2-Clause
// The plans of one clip's frames, made in frame order whatever order the
// frames are asked for in and on whichever threads: a plan depends on the
// frames before it (smoothing, scene cuts, the active area), so frames are
// judged in order under a lock, and every plan is kept for frames asked
// for again. Applying a plan needs no lock.
//
// When a frame's output depends on that frame alone (no smoothing, the
// whole frame), each frame is judged alone instead, in any order.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "zanfor_stream.h"

namespace zanfor::vapoursynth {

// The luma planes the planner judges, in frame order.
class LumaSource {
public:
    virtual ~LumaSource() = default;
    // Frame k's luma plane, valid until release(k); false if it is missing.
    virtual bool open(int frame, ZanforPlane* plane) = 0;
    virtual void release(int frame) = 0;
};

// The source frames a request needs: first to last.
struct FrameSpan {
    int first, last;
    int count() const { return last - first + 1; }
};

class FramePlanner {
public:
    FramePlanner(const ZanforStreamSettings& settings, int frame_count);
    ~FramePlanner();
    FramePlanner(const FramePlanner&) = delete;
    FramePlanner& operator=(const FramePlanner&) = delete;

    // False when the stream could not be made (no memory).
    bool ready() const { return per_frame_ || stream_ != nullptr; }
    // Each frame is judged alone.
    bool per_frame() const { return per_frame_; }

    // The frames to ask for before plan(n): n itself when its plan is kept
    // or frames are judged alone, else every frame not yet judged up to the
    // last one plan n waits for (look-ahead).
    FrameSpan frames_for(int n);

    // The plan of frame n, judging the frames before it first; source gives
    // the frames of frames_for(n). False when a frame is missing or refused.
    bool plan(int n, LumaSource& source, ZanforFramePlan* plan);

private:
    bool judge_until(int n, LumaSource& source);

    ZanforStreamSettings settings_;
    int frame_count_;
    bool per_frame_;
    std::mutex mutex_;
    ZanforStream* stream_ = nullptr;
    int judged_ = 0;                      // frames pushed so far
    std::vector<ZanforFramePlan> plans_;  // of frames 0 to plans_.size() - 1
};

}  // namespace zanfor::vapoursynth
