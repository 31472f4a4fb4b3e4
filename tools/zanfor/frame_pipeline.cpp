// SPDX-License-Identifier: BSD-2-Clause
#include "frame_pipeline.h"

namespace zanfor::cli {

unsigned worker_count(unsigned requested) {
    if (requested > 0) return requested;
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? 1 : (processors > 8 ? 8 : processors);
}

FramePipeline::FramePipeline(unsigned workers, Process process)
    : process_(std::move(process)), slots_(std::size_t{workers} * 2) {
    workers_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

FramePipeline::~FramePipeline() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    job_ready_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void FramePipeline::work() {
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(mutex_);
            job_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            index = queue_.front();
            queue_.pop_front();
        }
        Slot& slot = slots_[index];
        std::exception_ptr error;
        try {
            process_(slot.frame);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            slot.error = error;
            slot.done = true;
        }
        job_done_.notify_all();
    }
}

void FramePipeline::run(const std::function<bool(Frame&)>& read, const std::function<void(Frame&)>& write) {
    const std::size_t depth = slots_.size();
    uint64_t next_read = 0, next_write = 0;
    bool ended = false;
    for (;;) {
        while (!ended && next_read - next_write < depth) {
            const std::size_t index = next_read % depth;
            // The slot is free: its previous frame has been written.
            if (!read(slots_[index].frame)) {
                ended = true;
                break;
            }
            {
                std::lock_guard lock(mutex_);
                slots_[index].done = false;
                slots_[index].error = nullptr;
                queue_.push_back(index);
            }
            job_ready_.notify_one();
            ++next_read;
        }
        if (next_write == next_read) return;
        Slot& oldest = slots_[next_write % depth];
        {
            std::unique_lock lock(mutex_);
            job_done_.wait(lock, [&] { return oldest.done; });
        }
        if (oldest.error) std::rethrow_exception(oldest.error);
        write(oldest.frame);
        ++next_write;
    }
}

}  // namespace zanfor::cli
