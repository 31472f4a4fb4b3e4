// SPDX-License-Identifier: BSD-2-Clause
#include "frame_pipeline.h"

#include <algorithm>

namespace zanfor::cli {

// hardware_concurrency() may return 0 when the count is unknown, which becomes one worker. The cap
// applies only to the automatic choice: a request for 12 stays 12, but 0 on a 12-processor machine
// gives 8.
unsigned worker_count(unsigned requested) {
    if (requested > 0) return requested;
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? 1 : (processors > 8 ? 8 : processors);
}

// The threads start waiting in work() at once. workers_ is declared last in the class, so the
// mutex, queue and flags they use already exist.
FramePipeline::FramePipeline(unsigned workers, std::size_t frames_in_flight) : slots_(frames_in_flight) {
    workers_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

FramePipeline::~FramePipeline() {
    {
        // Set under the mutex, so that a worker between testing its condition and going to sleep
        // cannot miss the change.
        std::lock_guard lock(mutex_);
        shutting_down_ = true;
        queue_.clear();
    }
    job_ready_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void FramePipeline::work() {
    for (;;) {
        std::size_t index = 0;
        bool skip = false;  // the run is over: the frame will not be written
        {
            std::unique_lock lock(mutex_);
            job_ready_.wait(lock, [this] { return shutting_down_ || !queue_.empty(); });
            if (shutting_down_) return;
            index = queue_.front();
            queue_.pop_front();
            skip = stopping_;
        }
        // The index has left the queue, so this worker alone uses the frame and can process it
        // without the lock.
        Slot& slot = slots_[index];
        std::exception_ptr error;
        if (!skip) {
            try {
                stages_->process(slot.frame);
            } catch (...) {
                error = std::current_exception();
            }
        }
        {
            std::lock_guard lock(mutex_);
            slot.error = error;
            // A skipped frame is marked kDone too; if it stayed kQueued, the last wait in run()
            // would never end.
            slot.state = error ? State::kFailed : State::kDone;
        }
        slot_ready_.notify_all();
    }
}

void FramePipeline::read_all(const FrameStages& stages) {
    const std::size_t depth = slots_.size();
    for (uint64_t next = 0;; ++next) {
        Slot& slot = slots_[next % depth];
        {
            std::unique_lock lock(mutex_);
            // With 4 slots and 3 frames written, frame 6 may be read (6 - 3 = 3), but frame 7
            // waits, since its slot still belongs to frame 3.
            slot_free_.wait(lock, [&] { return stopping_ || next - written_ < depth; });
            if (stopping_) break;
        }
        // The slot is free: the writer is done with its previous frame.
        std::exception_ptr error;
        bool more = false;
        try {
            more = stages.read(slot.frame);
            if (more && stages.judge) stages.judge(slot.frame);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        if (error) {
            slot.error = error;
            slot.state = State::kFailed;
            // The failed frame is counted, so the writer comes to it in order, after writing the
            // good frames before it.
            read_count_ = next + 1;
            break;
        }
        if (!more) {
            read_count_ = next;
            break;
        }
        slot.error = nullptr;
        slot.state = State::kQueued;
        read_count_ = next + 1;
        queue_.push_back(next % depth);
        job_ready_.notify_one();
    }
    if (stages.judged_all) stages.judged_all();
    std::lock_guard lock(mutex_);
    reader_finished_ = true;
    slot_ready_.notify_all();
}

void FramePipeline::run(const FrameStages& stages) {
    stages_ = &stages;
    {
        std::lock_guard lock(mutex_);
        // An earlier failed run can leave slots done or failed and its flags set, so everything is
        // reset before the new reader starts.
        written_ = read_count_ = 0;
        reader_finished_ = stopping_ = false;
        for (Slot& slot : slots_) slot.state = State::kFree;
    }
    std::thread reader([&] { read_all(stages); });
    const std::size_t depth = slots_.size();
    std::exception_ptr failure;
    for (uint64_t next = 0;; ++next) {
        Slot& slot = slots_[next % depth];
        {
            std::unique_lock lock(mutex_);
            slot_ready_.wait(lock, [&] {
                // The count is checked before the state, because a slot beyond read_count_ says
                // nothing about frame next. The end is believed only once the reader has finished.
                const bool filled = next < read_count_;
                return (filled && (slot.state == State::kDone || slot.state == State::kFailed)) ||
                       (reader_finished_ && !filled);
            });
            if (next >= read_count_) break;  // the input ended cleanly
            if (slot.state == State::kFailed) {
                failure = slot.error;
                break;
            }
        }
        try {
            stages.write(slot.frame);
        } catch (...) {
            failure = std::current_exception();
            break;
        }
        std::lock_guard lock(mutex_);
        // Until written_ rises, the reader cannot take this slot, which is why the write above
        // needs no lock.
        slot.state = State::kFree;
        ++written_;
        slot_free_.notify_one();
    }
    bool reading = false;
    {
        std::lock_guard lock(mutex_);
        // Set after a clean end as well as a failure. Workers then skip what is still queued, and
        // a reader waiting for a slot leaves its loop.
        stopping_ = true;
        reading = !reader_finished_;
    }
    slot_free_.notify_all();
    if (reading && stages.stop_reading) stages.stop_reading();
    reader.join();
    // Frames still with the workers finish (or are skipped) before the ring
    // can be used again.
    {
        // The reader is joined first, so no new frame can be queued during this wait. Afterwards
        // no worker uses stages_, which points to the caller's object.
        std::unique_lock lock(mutex_);
        slot_ready_.wait(lock, [&] {
            return std::ranges::none_of(slots_, [](const Slot& slot) { return slot.state == State::kQueued; });
        });
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace zanfor::cli
