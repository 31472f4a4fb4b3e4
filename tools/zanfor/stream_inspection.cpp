// SPDX-License-Identifier: BSD-2-Clause
#include "stream_inspection.h"

#include <cstddef>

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

InspectedFrame StreamInspector::inspect(uint64_t frame, const uint8_t* luma, uint32_t stride, uint32_t width,
                                        uint32_t height, const std::string& source) {
    InspectedFrame inspected;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        if (zanfor_stream_plan(streams_[i], luma, stride, width, height, &inspected.plans[i]) != 0)
            throw ToolError(source + ": frame " + std::to_string(frame) + ": the library refused the frame");
    }
    // Both streams find the same area: the bars do not depend on the mode.
    const ZanforFramePlan& p = inspected.plans[0];
    const uint8_t* area = luma + static_cast<std::size_t>(p.area_y) * stride + p.area_x;
    inspected.analysis = analyze_frame(area, stride, p.area_width, p.area_height, strength_);
    return inspected;
}

}  // namespace zanfor::cli
