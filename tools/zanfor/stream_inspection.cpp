// SPDX-License-Identifier: BSD-2-Clause
#include "stream_inspection.h"

#include <algorithm>
#include <cstddef>

#include "luma_plane.h"
#include "tool_error.h"

namespace zanfor::cli {

// Judges each frame with two streams, one for each mode, and joins their plans into one report.
// push feeds both streams and holds a copy of the luma; take_ready pairs the plans that come out
// with the oldest held frame and analyses its judged area; finish brings out the delayed rest. The
// streams are owned here, and the constructor frees the first itself when the second cannot start,
// because the destructor does not run for an object whose constructor throws.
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

void StreamInspector::push(uint64_t frame, const ZanforPlane& luma, const std::string& source,
                           std::vector<InspectedFrame>& ready) {
    for (ZanforStream* stream : streams_) {
        if (zanfor_stream_push(stream, &luma) != 0)
            throw ToolError(source + ": frame " + std::to_string(frame) + ": the stream layer refused the frame");
    }
    // Copied because the plan may come out after the caller has reused the plane's memory.
    held_.emplace_back(frame, luma);
    take_ready(ready);
}

void StreamInspector::finish(std::vector<InspectedFrame>& ready) {
    for (ZanforStream* stream : streams_) zanfor_stream_finish(stream);
    take_ready(ready);
}

void StreamInspector::take_ready(std::vector<InspectedFrame>& ready) {
    // Both streams judge the same frames with the same delay.
    InspectedFrame inspected;
    // The empty test comes first so that no plan is popped without a frame to match it.
    while (!held_.empty() && zanfor_stream_pop(streams_[0], inspected.plans.data()) == 0) {
        if (zanfor_stream_pop(streams_[1], &inspected.plans[1]) != 0)
            throw ToolError("the streams of the two modes disagree");
        const HeldPlane& held = held_.front();
        // Both streams find the same area: the bars do not depend on the mode.
        const ZanforFramePlan& p = inspected.plans[0];
        ZanforPlane judged = held.plane;
        // The 8-bit view is made with the range in the plan, not the one the frame was pushed
        // with.
        judged.range = p.range;
        uint32_t width = 0, height = 0;
        const std::vector<uint8_t> view =
            judged_view(judged, p.area_x, p.area_y, p.area_width, p.area_height, width, height);
        inspected.frame = held.frame;
        inspected.analysis = analyze_frame(view.data(), width, width, height, strength_);
        ready.push_back(inspected);
        held_.pop_front();
    }
}

InspectedFrame StreamInspector::inspect(uint64_t frame, const ZanforPlane& luma, const std::string& source) {
    std::vector<InspectedFrame> ready;
    push(frame, luma, source, ready);
    // With a delay of 2 frames, the first call would leave ready empty and end here.
    if (ready.size() != 1) throw ToolError("a report waits for later frames");
    return ready.front();
}

HeldPlane::HeldPlane(uint64_t number, const ZanforPlane& luma) : frame(number), plane(luma) {
    // Samples deeper than 8 bits take two bytes, so 1920 of them make a row of 3840 bytes. Padding
    // within the source stride is not copied.
    const std::size_t row = std::size_t{luma.width} * (luma.bits > 8 ? 2 : 1);
    bytes.resize(row * luma.height);
    const auto* from = static_cast<const uint8_t*>(luma.base);
    for (uint32_t y = 0; y < luma.height; ++y)
        std::copy_n(from + std::size_t{y} * luma.stride, row, bytes.data() + std::size_t{y} * row);
    // The copied description still points at the caller's memory until this line. Copies must
    // therefore come through this constructor, while a move may be defaulted, since a moved vector
    // keeps its buffer.
    plane.base = bytes.data();
    plane.stride = static_cast<uint32_t>(row);
}

}  // namespace zanfor::cli
