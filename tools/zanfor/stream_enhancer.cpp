// SPDX-License-Identifier: BSD-2-Clause
#include "stream_enhancer.h"

#include "tool_error.h"

namespace zanfor::cli {

namespace {

[[noreturn]] void refused(const std::string& source, uint64_t frame) {
    throw ToolError(source + ": frame " + std::to_string(frame) + ": the stream layer refused the frame");
}

ZanforStream* new_stream(const ZanforStreamSettings& settings) {
    ZanforStream* stream = zanfor_stream_new(&settings);
    if (stream == nullptr) {
        const char* rule = zanfor_stream_check_settings(&settings);
        throw ToolError(std::string("cannot start a stream: ") + (rule != nullptr ? rule : "out of memory"));
    }
    return stream;
}

}  // namespace

StreamEnhancer::StreamEnhancer(const StreamOptions& options, uint32_t mode, uint32_t strength)
    : settings_(options.settings(mode, strength)) {
    if (!options.per_frame()) stream_ = new_stream(settings_);
}

StreamEnhancer::~StreamEnhancer() { zanfor_stream_free(stream_); }

void StreamEnhancer::judge(uint64_t frame, const ZanforPlane& luma, const std::string& source) {
    if (stream_ == nullptr) return;
    ZanforFramePlan plan;
    if (zanfor_stream_plan_frame(stream_, &luma, &plan) != 0) refused(source, frame);
    const std::lock_guard<std::mutex> lock(mutex_);
    plans_[frame] = plan;
}

void StreamEnhancer::enhance(uint64_t frame, const ZanforPlane& luma, const std::string& source) {
    if (stream_ == nullptr) {
        // A stream of one frame: its plan is the frame's own.
        ZanforStream* alone = new_stream(settings_);
        const int status = zanfor_stream_process_frame(alone, &luma, nullptr);
        zanfor_stream_free(alone);
        if (status != 0) refused(source, frame);
        return;
    }
    ZanforFramePlan plan;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = plans_.find(frame);
        if (found == plans_.end()) refused(source, frame);
        plan = found->second;
        plans_.erase(found);
    }
    if (zanfor_stream_apply_frame(&plan, &luma) != 0) refused(source, frame);
}

}  // namespace zanfor::cli
