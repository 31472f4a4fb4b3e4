// SPDX-License-Identifier: BSD-2-Clause
// Runs read -> judge -> process -> write over a stream of frames, every
// stage at once: a reader thread reads frames (and judges them, strictly in
// input order), worker threads process them in any order, and the calling
// thread writes them strictly in input order. Frames live in a fixed ring
// of buffers, so memory is bounded by the ring, not the stream, and a
// slow stage holds the others back instead of piling frames up.
//
// The library keeps no state and may work on different planes at once, so
// each frame is enhanced on whichever worker is free and the output stays
// the same bytes as a one-frame-at-a-time run.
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
#include "tool_error.h"

namespace zanfor::cli {

struct FrameStages {
    // Reader thread, in input order: fills the frame; false after the last.
    std::function<bool(Frame&)> read;
    // Reader thread, right after read, in input order, before any worker
    // sees the frame: for per-frame decisions that depend on the frames
    // before it. May be empty.
    std::function<void(Frame&)> judge;
    // Reader thread, once after the last frame is judged (or the reading
    // stopped): the judging that waited for later frames ends. May be empty.
    std::function<void()> judged_all;
    // Any worker thread, frames in any order.
    std::function<void(Frame&)> process;
    // The calling thread, in input order.
    std::function<void(Frame&)> write;
    // The calling thread, when the run ends before the input does: makes a
    // read that waits on its input throw at once, so that the run never
    // waits for a producer that has stalled. May be empty.
    std::function<void()> stop_reading;
};

class FramePipeline {
public:
    // workers >= 1; frames_in_flight > workers.
    FramePipeline(unsigned workers, std::size_t frames_in_flight);
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Runs until the input ends or a stage fails. When a stage fails on a
    // frame, every frame before it is still written, whatever the number
    // of workers, and then the failure is rethrown; frames after it are
    // dropped. A failed write stops at once, and so does the reader, even
    // in a read that waits on its input (FrameStages::stop_reading).
    void run(const FrameStages& stages);

private:
    enum class State { kFree, kQueued, kDone, kFailed };
    struct Slot {
        Frame frame;
        State state = State::kFree;
        std::exception_ptr error;
    };

    void work();
    void read_all(const FrameStages& stages);

    const FrameStages* stages_ = nullptr;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable job_ready_;   // workers wait: a frame to process, or stopping
    std::condition_variable slot_ready_;  // the writer waits: the next frame is done or failed
    std::condition_variable slot_free_;   // the reader waits: the next slot is free, or stopping
    std::deque<std::size_t> queue_;
    uint64_t written_ = 0;       // frames the writer has finished with
    uint64_t read_count_ = 0;    // slots the reader has filled (a failed read included)
    bool reader_finished_ = false;
    bool stopping_ = false;
    bool shutting_down_ = false;
    std::vector<std::thread> workers_;
};

// The number of workers for --threads: the given number, or for 0 the
// processors of this machine, at most 8.
unsigned worker_count(unsigned requested);

}  // namespace zanfor::cli
