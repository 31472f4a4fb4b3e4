// SPDX-License-Identifier: BSD-2-Clause
// Many threads at once, each enhancing its own copies of a shared set of
// planes with their modes and strengths, while other threads keep asking
// for the version. Every result must be the bytes a single thread got.
// Built with -fsanitize=thread in CI, where TSan also checks for races.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <latch>
#include <random>
#include <thread>
#include <vector>

#include "support/guarded_plane.h"
#include "zanfor_rizazeridez.h"

namespace {

using testing_support::GuardedPlane;

struct Job {
    GuardedPlane input;
    uint32_t mode, strength;
    std::vector<uint8_t> expected;  // whole buffer after one single-threaded call
};

std::vector<Job> make_jobs(std::mt19937& rng, int count) {
    const uint32_t widths[] = {176, 181, 352, 353, 720, 1917, 1920};
    const uint32_t heights[] = {144, 145, 147, 288, 576, 1088};
    std::vector<Job> jobs;
    for (int i = 0; i < count; ++i) {
        const uint32_t width = widths[rng() % std::size(widths)];
        const uint32_t height = heights[rng() % std::size(heights)];
        GuardedPlane plane(width, height, width + static_cast<uint32_t>(rng() % 40), rng() % 16);
        plane.fill_random(rng, 0, static_cast<uint8_t>(30 + rng() % 226));
        const uint32_t mode = 1 + rng() % 2;
        const uint32_t strength = rng() % 11;
        GuardedPlane result = plane;
        EXPECT_EQ(result.enhance(mode, strength), 0);
        jobs.push_back({std::move(plane), mode, strength, result.bytes()});
    }
    return jobs;
}

TEST(ConcurrencyStress, EnhancersAndVersionQueriesAgreeWithOneThread) {
    std::mt19937 rng(testing_support::run_seed());
    const std::vector<Job> jobs = make_jobs(rng, 24);

    constexpr int kEnhancers = 8;
    constexpr int kCallsPerEnhancer = 24;
    constexpr int kVersionReaders = 3;
    std::latch start(kEnhancers + kVersionReaders);
    std::atomic<int> enhancers_left{kEnhancers};
    std::atomic<int> mismatches{0};
    std::atomic<long> version_calls{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kEnhancers; ++t) {
        threads.emplace_back([&, seed = static_cast<uint32_t>(rng())] {
            std::mt19937 pick(seed);
            start.arrive_and_wait();
            for (int call = 0; call < kCallsPerEnhancer; ++call) {
                const Job& job = jobs[pick() % jobs.size()];
                GuardedPlane plane = job.input;  // this thread's own copy
                if (plane.enhance(job.mode, job.strength) != 0 || plane.bytes() != job.expected) ++mismatches;
            }
            --enhancers_left;
        });
    }
    for (int t = 0; t < kVersionReaders; ++t) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            char buffer[32];
            do {
                std::memset(buffer, '#', sizeof buffer);
                const bool ok = pp_GetVersion(buffer) == 0 &&
                                std::memcmp(buffer, "ZOLTV200R008B02D011S", 21) == 0 && buffer[21] == '#';
                if (!ok) ++mismatches;
                ++version_calls;
            } while (enhancers_left.load() > 0);
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_GE(version_calls.load(), kVersionReaders);
}

}  // namespace
