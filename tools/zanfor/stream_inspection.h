// SPDX-License-Identifier: BSD-2-Clause
// What inspect and compare show of a frame: its own statistics and, for
// each mode, the stream layer's plan, with the parameters it applies after
// smoothing, the judged area and whether a scene starts there. The frames
// are judged in input order by one stream per mode.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame_analysis.h"
#include "stream_options.h"
#include "zanfor_stream.h"

namespace zanfor::cli {

struct InspectedFrame {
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

    // The next frame, in input order. Throws ToolError, naming source and
    // the frame, for a frame the library would refuse.
    InspectedFrame inspect(uint64_t frame, const ZanforPlane& luma, const std::string& source);

private:
    uint32_t strength_;
    std::array<ZanforStream*, 2> streams_{};
};

}  // namespace zanfor::cli
