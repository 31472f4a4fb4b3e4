// SPDX-License-Identifier: BSD-2-Clause
#include "stream_enhancer.h"

#include "tool_error.h"

namespace zanfor::cli {

namespace {

// Plans frames in input order and applies the plans later, possibly on other threads. judge pushes
// a frame into the shared stream and queues its number; take_ready_plans pairs each plan that
// comes out with the oldest number and files it in plans_, where enhance waits for it. mutex_
// guards the stream and both containers. With per-frame options stream_ stays null, the judging
// calls do nothing, and enhance gives each frame a stream of its own.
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

void StreamEnhancer::take_ready_plans() {
    // Plans come out in the order the frames went in; the stream numbers
    // them from its own first frame, the caller from the input's.
    ZanforFramePlan plan;
    while (zanfor_stream_pop(stream_, &plan) == 0) {
        plans_[judged_.front()] = plan;
        judged_.pop_front();
    }
    // Wakes every waiter, as each waits for a different frame and a single wake-up could reach the
    // wrong one.
    plan_ready_.notify_all();
}

void StreamEnhancer::judge(uint64_t frame, const ZanforPlane& luma, const std::string& source) {
    if (stream_ == nullptr) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (zanfor_stream_push(stream_, &luma) != 0) refused(source, frame);
    // Queued after the push, so a refused frame leaves no number behind, and before the plans are
    // taken, since without a delay this frame's plan comes out at once.
    judged_.push_back(frame);
    take_ready_plans();
}

void StreamEnhancer::judged_all() {
    if (stream_ == nullptr) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    zanfor_stream_finish(stream_);
    take_ready_plans();
    // The waiters were notified before this is set, but they need mutex_ to look again and so see
    // it.
    all_judged_ = true;
}

void StreamEnhancer::start_new_scene() {
    if (stream_ == nullptr) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    // Pushing after the end starts a new scene.
    zanfor_stream_finish(stream_);
    take_ready_plans();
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
        std::unique_lock<std::mutex> lock(mutex_);
        // Once all_judged_ is set a missing plan can no longer come, so the frame is refused
        // instead of waiting for ever.
        plan_ready_.wait(lock, [&] { return all_judged_ || plans_.contains(frame); });
        const auto found = plans_.find(frame);
        if (found == plans_.end()) refused(source, frame);
        plan = found->second;
        plans_.erase(found);
    }
    // Applied outside the lock, so that workers can do this step in parallel.
    if (zanfor_stream_apply_frame(&plan, &luma) != 0) refused(source, frame);
}

}  // namespace zanfor::cli
