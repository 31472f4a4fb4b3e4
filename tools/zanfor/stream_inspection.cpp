// SPDX-License-Identifier: BSD-2-Clause
#include "stream_inspection.h"

#include <cstddef>

#include "luma_plane.h"
#include "tool_error.h"

namespace zanfor::cli {

StreamInspector::StreamInspector(const StreamOptions& options, uint32_t strength) : strength_(strength) {
    for (uint32_t mode = 1; mode <= 2; ++mode) {
        const ZanforStreamSettings settings = options.settings(mode, strength);
        streams_[mode - 1] = zanfor_stream_new(&settings);
        if (streams_[mode - 1] == nullptr) {
            const char* rule = zanfor_stream_check_settings(&settings);
            zanfor_stream_free(streams_[0]);
            throw ToolError(std::string("cannot start a stream: ") + (rule != nullptr ? rule : "out of memory"));
        }
    }
}

StreamInspector::~StreamInspector() {
    for (ZanforStream* stream : streams_) zanfor_stream_free(stream);
}

InspectedFrame StreamInspector::inspect(uint64_t frame, const ZanforPlane& luma, const std::string& source) {
    InspectedFrame inspected;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        if (zanfor_stream_plan_frame(streams_[i], &luma, &inspected.plans[i]) != 0)
            throw ToolError(source + ": frame " + std::to_string(frame) + ": the stream layer refused the frame");
    }
    // Both streams find the same area: the bars do not depend on the mode.
    const ZanforFramePlan& p = inspected.plans[0];
    ZanforPlane judged = luma;
    judged.range = p.range;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> view =
        judged_view(judged, p.area_x, p.area_y, p.area_width, p.area_height, width, height);
    inspected.analysis = analyze_frame(view.data(), width, width, height, strength_);
    return inspected;
}

}  // namespace zanfor::cli
