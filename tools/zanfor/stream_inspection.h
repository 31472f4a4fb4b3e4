// SPDX-License-Identifier: BSD-2-Clause
// What inspect and compare show of a frame: its own statistics and, for
// each mode, the stream layer's plan, with the parameters it applies after
// smoothing, the judged area and whether a scene starts there. The frames
// are judged in input order by one stream per mode; with a look-ahead a
// frame's report comes out once its plans do, smooth/2 frames later, and
// the inspector holds a copy of the luma of the frames in between.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "frame_analysis.h"
#include "stream_options.h"
#include "zanfor_stream.h"

namespace zanfor::cli {

// A copy of a luma plane, its rows packed, described as the original was.
struct HeldPlane {
    uint64_t frame = 0;
    std::vector<uint8_t> bytes;
    ZanforPlane plane{};

    HeldPlane() = default;
    HeldPlane(uint64_t number, const ZanforPlane& luma);
    HeldPlane(const HeldPlane& other) : HeldPlane(other.frame, other.plane) {}
    HeldPlane& operator=(const HeldPlane& other) {
        if (this != &other) *this = HeldPlane(other.frame, other.plane);
        return *this;
    }
    HeldPlane(HeldPlane&&) = default;
    HeldPlane& operator=(HeldPlane&&) = default;
};

struct InspectedFrame {
    uint64_t frame = 0;                     // the input's number for it
    FrameAnalysis analysis;                 // the frame's own statistics, of the judged area's 8-bit view
    std::array<ZanforFramePlan, 2> plans;   // mode 1, mode 2

    const ZanforFramePlan& plan(uint32_t mode) const { return plans[mode == 1 ? 0 : 1]; }
};

class StreamInspector {
public:
    StreamInspector(const StreamOptions& options, uint32_t strength);
    ~StreamInspector();
    StreamInspector(const StreamInspector&) = delete;
    StreamInspector& operator=(const StreamInspector&) = delete;

    // The next frame, in input order; appends the reports that are ready
    // to `ready`, in order. Throws ToolError, naming source and the frame,
    // for a frame the library would refuse.
    void push(uint64_t frame, const ZanforPlane& luma, const std::string& source, std::vector<InspectedFrame>& ready);
    // After the last frame: the reports still waiting.
    void finish(std::vector<InspectedFrame>& ready);
    // One frame's report, for a stream without a look-ahead delay.
    InspectedFrame inspect(uint64_t frame, const ZanforPlane& luma, const std::string& source);

private:
    void take_ready(std::vector<InspectedFrame>& ready);

    uint32_t strength_;
    std::array<ZanforStream*, 2> streams_{};
    std::deque<HeldPlane> held_;  // the frames whose reports wait, oldest first
};

}  // namespace zanfor::cli
