// SPDX-License-Identifier: BSD-2-Clause
// The tool's pipeline with stages that record where and in what order they
// ran: frames are judged in order on the reader's thread, processed on
// several workers at once, written in order, and a failure of any stage
// writes every frame before it and ends the run, even with the reader
// waiting on an input that never comes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "frame_pipeline.h"

namespace zanfor::cli {
namespace {

constexpr uint64_t kFrames = 200;

// Stages over numbered frames; stage names a frame at which one fails.
struct Recorder {
    std::mutex lock;
    std::vector<uint64_t> judged, written;
    std::set<std::thread::id> workers;
    std::thread::id reader;
    std::atomic<int> at_once{0}, most_at_once{0};
    uint64_t next = 0;

    FrameStages stages(uint64_t frames) {
        FrameStages s;
        s.read = [this, frames](Frame& frame) {
            reader = std::this_thread::get_id();
            if (next == frames) return false;
            frame.number = next++;
            frame.bytes.assign(64, static_cast<uint8_t>(frame.number));
            return true;
        };
        s.judge = [this](Frame& frame) {
            EXPECT_EQ(std::this_thread::get_id(), reader);
            judged.push_back(frame.number);
        };
        s.process = [this](Frame& frame) {
            const int now = ++at_once;
            for (int seen = most_at_once; now > seen && !most_at_once.compare_exchange_weak(seen, now);) {
            }
            for (uint8_t& b : frame.bytes) b = static_cast<uint8_t>(b + 1);
            {
                std::lock_guard hold(lock);
                workers.insert(std::this_thread::get_id());
            }
            std::this_thread::yield();
            --at_once;
        };
        s.write = [this](Frame& frame) {
            EXPECT_EQ(frame.bytes, std::vector<uint8_t>(64, static_cast<uint8_t>(frame.number + 1)));
            written.push_back(frame.number);
        };
        return s;
    }
};

std::vector<uint64_t> first(uint64_t n) {
    std::vector<uint64_t> numbers(n);
    for (uint64_t i = 0; i < n; ++i) numbers[i] = i;
    return numbers;
}

TEST(FramePipeline, JudgesInOrderProcessesOnWorkersAndWritesInOrder) {
    for (const unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        FramePipeline pipeline(workers, workers + 4);
        Recorder recorder;
        pipeline.run(recorder.stages(kFrames));
        EXPECT_EQ(recorder.judged, first(kFrames));
        EXPECT_EQ(recorder.written, first(kFrames));
        EXPECT_LE(recorder.workers.size(), workers);
        EXPECT_EQ(recorder.workers.count(std::this_thread::get_id()), 0u);
        EXPECT_EQ(recorder.workers.count(recorder.reader), 0u);
    }
}

// A failure of each stage at frame 57: frames 0 to 56 are written, then the
// failure comes out of run(); the same pipeline then runs a whole stream.
TEST(FramePipeline, AFailedStageWritesEveryFrameBeforeItAndEndsTheRun) {
    for (const char* stage : {"read", "judge", "process", "write"}) {
        SCOPED_TRACE(stage);
        FramePipeline pipeline(4, 8);
        Recorder recorder;
        FrameStages stages = recorder.stages(kFrames);
        const std::string failing = stage;
        const auto fail_at = [&](auto& step) {
            auto inner = step;
            step = [inner, failing, stage](Frame& frame) {
                if (failing == stage && frame.number == 57) throw ToolError(std::string(stage) + " failed");
                return inner(frame);
            };
        };
        if (failing == "read") {
            auto inner = stages.read;
            stages.read = [inner, &recorder](Frame& frame) {
                if (recorder.next == 57) throw ToolError("read failed");
                return inner(frame);
            };
        } else if (failing == "judge") {
            fail_at(stages.judge);
        } else if (failing == "process") {
            fail_at(stages.process);
        } else {
            fail_at(stages.write);
        }
        EXPECT_THROW(
            {
                try {
                    pipeline.run(stages);
                } catch (const ToolError& error) {
                    EXPECT_EQ(std::string(error.what()), failing + " failed");
                    throw;
                }
            },
            ToolError);
        std::vector<uint64_t> expected = first(57);
        EXPECT_EQ(recorder.written, expected);

        Recorder again;
        pipeline.run(again.stages(20));
        EXPECT_EQ(again.written, first(20));
    }
}

// The reader waits on an input that never comes; only stop_reading wakes
// it. A failed write must call it, and run() must then return.
TEST(FramePipeline, AFailedWriteStopsAReaderWaitingOnItsInput) {
    FramePipeline pipeline(4, 8);
    Recorder recorder;
    FrameStages stages = recorder.stages(kFrames);
    std::mutex lock;
    std::condition_variable woken;
    bool stopped = false;
    const auto read = stages.read;
    stages.read = [&, read](Frame& frame) {
        if (recorder.next == 10) {
            std::unique_lock hold(lock);
            woken.wait(hold, [&] { return stopped; });
            throw ToolError("reading stopped");
        }
        return read(frame);
    };
    const auto write = stages.write;
    stages.write = [write](Frame& frame) {
        if (frame.number == 5) throw ToolError("disk full");
        write(frame);
    };
    stages.stop_reading = [&] {
        std::lock_guard hold(lock);
        stopped = true;
        woken.notify_all();
    };
    const auto stop = stages.stop_reading;
    bool stopped_by_run = false;
    stages.stop_reading = [&] {
        stopped_by_run = true;
        stop();
    };
    auto run = std::async(std::launch::async, [&] { pipeline.run(stages); });
    // Without the stop the run never ends: the test wakes the reader itself
    // after a minute and fails, rather than hanging.
    if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) stop();
    EXPECT_THROW(run.get(), ToolError);
    EXPECT_TRUE(stopped_by_run) << "the run did not stop the reader";
    EXPECT_EQ(recorder.written, first(5));
}

}  // namespace
}  // namespace zanfor::cli
