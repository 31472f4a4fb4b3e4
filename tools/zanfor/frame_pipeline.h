// SPDX-License-Identifier: BSD-2-Clause
// Runs read -> process -> write over a stream of frames with several frames
// in flight: frames are read and written on the calling thread, in order,
// while worker threads process the ones in between. The library keeps no
// state and may work on different planes at once, so each frame is
// enhanced on whichever worker is free and the output stays the same bytes
// as a one-frame-at-a-time run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "frame.h"

namespace zanfor::cli {

class FramePipeline {
public:
    using Process = std::function<void(Frame&)>;

    // workers >= 1.
    FramePipeline(unsigned workers, Process process);
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Reads until read returns false, writing each processed frame. An
    // exception from processing a frame is rethrown when that frame's turn
    // to be written comes, so errors surface in frame order.
    void run(const std::function<bool(Frame&)>& read, const std::function<void(Frame&)>& write);

private:
    struct Slot {
        Frame frame;
        bool done = false;
        std::exception_ptr error;
    };

    void work();

    Process process_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable job_ready_;
    std::condition_variable job_done_;
    std::deque<std::size_t> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// The number of workers for --threads: the given number, or for 0 the
// processors of this machine, at most 8.
unsigned worker_count(unsigned requested);

}  // namespace zanfor::cli
