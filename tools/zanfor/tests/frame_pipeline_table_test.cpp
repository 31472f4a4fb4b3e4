// SPDX-License-Identifier: BSD-2-Clause
// The frame pipeline with fake stages: a table of runs (1, 3 and 8 workers;
// no failure, or a read, judge, process or write that fails at frame k),
// every stage taking a random while on each call. Whatever the failure and
// the workers, the frames before it are written in order, each with the
// bytes its own read and process gave it, nothing after it is written, and
// the run ends with the stage's own error. Each case runs several times
// with different delays; ThreadSanitizer runs these tests (label
// concurrency).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frame_pipeline.h"

namespace zanfor::cli {
namespace {

enum class Stage { kNone, kRead, kJudge, kProcess, kWrite };

const char* stage_name(Stage stage) {
    switch (stage) {
        case Stage::kNone: return "none";
        case Stage::kRead: return "read";
        case Stage::kJudge: return "judge";
        case Stage::kProcess: return "process";
        case Stage::kWrite: return "write";
    }
    return "?";
}

struct Case {
    unsigned workers;
    uint64_t frames;  // the input's length
    Stage failing;
    uint64_t at;      // the frame whose failing stage throws
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.workers << " workers, " << c.frames << " frames, " << stage_name(c.failing) << " fails at " << c.at;
}

// A pause of up to 300 µs, different for every call.
class Delays {
public:
    explicit Delays(uint32_t seed) : seed_(seed) {}
    void pause(uint64_t frame, Stage stage) {
        std::mt19937 random(seed_ ^ static_cast<uint32_t>(frame * 4u + static_cast<uint32_t>(stage)));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
    }

private:
    uint32_t seed_;
};

uint8_t read_byte(uint64_t frame) { return static_cast<uint8_t>(frame * 7 + 1); }
uint8_t processed_byte(uint64_t frame) { return static_cast<uint8_t>(read_byte(frame) ^ 0x5A); }

struct Observed {
    std::vector<uint64_t> written;
    std::vector<uint64_t> judged;
    std::vector<uint64_t> processed;  // any order
    std::string error;                // what run() threw, empty when it did not
};

Observed run_once(FramePipeline& pipeline, const Case& c, uint32_t seed) {
    Delays delays(seed);
    Observed seen;
    std::mutex processed_mutex;
    uint64_t next_read = 0;
    const auto fail = [&](Stage stage, uint64_t frame) {
        if (c.failing == stage && frame == c.at)
            throw std::runtime_error(std::string(stage_name(stage)) + " failed at frame " + std::to_string(frame));
    };
    FrameStages stages;
    stages.read = [&](media::Frame& frame) {
        delays.pause(next_read, Stage::kRead);
        if (next_read == c.frames) return false;
        fail(Stage::kRead, next_read);
        frame.number = next_read++;
        frame.bytes.assign(64, read_byte(frame.number));
        return true;
    };
    stages.judge = [&](media::Frame& frame) {
        delays.pause(frame.number, Stage::kJudge);
        fail(Stage::kJudge, frame.number);
        seen.judged.push_back(frame.number);
    };
    stages.process = [&](media::Frame& frame) {
        delays.pause(frame.number, Stage::kProcess);
        {
            std::lock_guard lock(processed_mutex);
            seen.processed.push_back(frame.number);
        }
        fail(Stage::kProcess, frame.number);
        for (uint8_t& byte : frame.bytes) byte = static_cast<uint8_t>(byte ^ 0x5A);
    };
    stages.write = [&](media::Frame& frame) {
        delays.pause(frame.number, Stage::kWrite);
        fail(Stage::kWrite, frame.number);
        for (uint8_t byte : frame.bytes)
            if (byte != processed_byte(frame.number))
                throw std::logic_error("frame " + std::to_string(frame.number) + " written with another frame's bytes");
        seen.written.push_back(frame.number);
    };
    try {
        pipeline.run(stages);
    } catch (const std::exception& error) {
        seen.error = error.what();
    }
    return seen;
}

class FramePipelineTable : public testing::TestWithParam<Case> {};

TEST_P(FramePipelineTable, WritesEveryFrameBeforeTheFailureInOrderAndRethrowsIt) {
    const Case c = GetParam();
    const bool fails = c.failing != Stage::kNone && c.at < c.frames;
    const uint64_t written = fails ? c.at : c.frames;
    FramePipeline pipeline(c.workers, c.workers + 2);
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("delay seed " + std::to_string(seed));
        const Observed seen = run_once(pipeline, c, seed);

        std::vector<uint64_t> expected(written);
        for (uint64_t i = 0; i < written; ++i) expected[i] = i;
        EXPECT_EQ(seen.written, expected);
        EXPECT_EQ(seen.error, fails ? std::string(stage_name(c.failing)) + " failed at frame " + std::to_string(c.at)
                                    : std::string());
        // Judged in input order, each frame once, before any worker had it.
        for (std::size_t i = 0; i < seen.judged.size(); ++i) ASSERT_EQ(seen.judged[i], i);
        std::vector<bool> seen_once(c.frames, false);
        for (uint64_t frame : seen.processed) {
            ASSERT_LT(frame, c.frames);
            EXPECT_FALSE(seen_once[frame]) << "frame " << frame << " processed twice";
            seen_once[frame] = true;
            EXPECT_LT(frame, seen.judged.size()) << "frame " << frame << " processed before it was judged";
        }
        for (uint64_t frame = 0; frame < written; ++frame) EXPECT_TRUE(seen_once[frame]) << "frame " << frame;
    }
}

// The same pipeline runs again after a failed run: nothing of it is left.
TEST(FramePipelineTable, RunsCleanlyAfterAFailedRun) {
    FramePipeline pipeline(3, 5);
    const Observed failed = run_once(pipeline, Case{3, 40, Stage::kProcess, 17}, 11);
    EXPECT_EQ(failed.written.size(), 17u);
    const Observed clean = run_once(pipeline, Case{3, 40, Stage::kNone, 0}, 12);
    EXPECT_EQ(clean.written.size(), 40u);
    EXPECT_EQ(clean.error, "");
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (unsigned workers : {1u, 3u, 8u}) {
        all.push_back(Case{workers, 30, Stage::kNone, 0});
        all.push_back(Case{workers, 0, Stage::kNone, 0});
        for (Stage stage : {Stage::kRead, Stage::kJudge, Stage::kProcess, Stage::kWrite})
            for (uint64_t at : {uint64_t{0}, uint64_t{1}, uint64_t{13}, uint64_t{29}}) all.push_back(Case{workers, 30, stage, at});
    }
    return all;
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    std::string name = std::to_string(c.workers) + "Workers_" + std::to_string(c.frames) + "Frames";
    if (c.failing != Stage::kNone) name += std::string("_") + stage_name(c.failing) + "FailsAt" + std::to_string(c.at);
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, FramePipelineTable, testing::ValuesIn(cases()), case_name);

}  // namespace
}  // namespace zanfor::cli
