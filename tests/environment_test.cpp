// SPDX-License-Identifier: BSD-2-Clause
// What a call leaves of the caller's world: the floating-point environment,
// and other threads working at the same time.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "support/guarded_plane.h"
#include "support/reference_model.h"
#include "support/statistics_plane.h"

namespace {

using testing_support::GuardedPlane;

// Planes whose mode-1 result depends on the gain chain's rounding: the
// worked example whose gain is 511, and planes on other rounding edges.
struct SensitivePlane {
    // Kept as the untouched input: enhancing works in place, so the test runs on copies.
    GuardedPlane plane;
    uint8_t strength;
};

// Pairs each plane with the strength it has to be enhanced with, since the gain depends on both.
// The first plane has 43 columns of 64, 129 of 116 and 4 of 255.
std::vector<SensitivePlane> rounding_sensitive_planes() {
    std::vector<SensitivePlane> planes;
    GuardedPlane example(176, 144, 176);
    example.fill([](uint32_t x, uint32_t) { return x < 43 ? uint8_t{64} : x < 172 ? uint8_t{116} : uint8_t{255}; });
    planes.push_back({example, 10});
    for (const auto& target : testing_support::rounding_edge_targets(6))
        planes.push_back({*testing_support::plane_with_statistics(target), target.strength});
    return planes;
}

TEST(FloatingPointEnvironment, ResultsAndCallerModeHoldInEveryRoundingMode) {
    const std::vector<SensitivePlane> planes = rounding_sensitive_planes();
    std::vector<std::vector<uint8_t>> expected;
    // Taken by value, so this baseline run leaves the inputs in planes as they were for the
    // rounding loop below.
    for (SensitivePlane sensitive : planes) {
        ASSERT_EQ(sensitive.plane.enhance(1, sensitive.strength), 0);
        expected.push_back(sensitive.plane.bytes());
    }
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(std::fesetround(mode), 0);
        for (std::size_t i = 0; i < planes.size(); ++i) {
            GuardedPlane plane = planes[i].plane;
            const uint8_t status = plane.enhance(1, planes[i].strength);
            // Read straight after the call, before the mode is reset for gtest; read any later it
            // would report FE_TONEAREST whatever the call had left behind.
            const int after = std::fegetround();
            std::fesetround(FE_TONEAREST);  // gtest's own arithmetic
            ASSERT_EQ(status, 0);
            EXPECT_EQ(after, mode);
            EXPECT_EQ(plane.bytes(), expected[i]) << "plane " << i;
            // The mode under test has to be set again, or only the first plane of each round would
            // run in it.
            std::fesetround(mode);
        }
        std::fesetround(FE_TONEAREST);
    }
}

TEST(FloatingPointEnvironment, StatusFlagsAreLeftAsTheyWere) {
    // A dark mean exactly in the middle of 0..t makes the chain divide by 0.
    auto middle = testing_support::plane_with_statistics({1, 62, 1000, 32 * 1000});
    ASSERT_TRUE(middle);
    // With 0 the call may leave no new flag behind; with the other value it must also not clear
    // flags the caller had raised. Overflow is paired with inexact because raising overflow may
    // raise inexact too, which would upset the exact comparison.
    for (const int raised : {0, FE_INEXACT | FE_OVERFLOW}) {
        GuardedPlane plane = *middle;
        std::feclearexcept(FE_ALL_EXCEPT);
        if (raised) std::feraiseexcept(raised);
        ASSERT_EQ(plane.enhance(1, 1), 0);
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), raised);
        std::feclearexcept(FE_ALL_EXCEPT);
    }
}

#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__))
TEST(FloatingPointEnvironment, EnabledTrapsDoNotFire) {
    auto middle = testing_support::plane_with_statistics({1, 62, 1000, 32 * 1000});
    ASSERT_TRUE(middle);
    GuardedPlane plane = *middle;
    GuardedPlane expected = *middle;
    // The model runs before the traps are enabled, because its own arithmetic may raise the same
    // exceptions.
    model::enhance(expected.base(), 176, 176, 144, 1, 1);
    // Flags that are already set have to go first: on x87 a pending exception traps at the next
    // floating-point instruction once it is unmasked.
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW | FE_INEXACT);
    const uint8_t status = plane.enhance(1, 1);
    // The mask is captured before the traps are disabled, and the checks wait until after that, so
    // gtest never runs with traps on. A trap that fired inside the call would raise SIGFPE instead
    // of failing a check.
    const int still_enabled = fegetexcept();
    fedisableexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(still_enabled, FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW | FE_INEXACT);
    EXPECT_EQ(plane.bytes(), expected.bytes());
}
#endif

TEST(Concurrency, ThreadsOnDifferentPlanesGetTheBytesOfOneThread) {
    std::mt19937 rng(testing_support::run_seed());
    struct Job {
        GuardedPlane plane;
        uint32_t mode, strength;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < 16; ++i) {
        // Odd jobs are 1920 wide and use mode 2, even ones are 352 wide and use mode 1. Job 1 is
        // 1920x1088 with stride 1921 and strength 2; job 15 draws its samples up to 230, still
        // within a byte.
        const uint32_t width = i % 2 ? 1920 : 352, height = i % 3 ? 1088 : 145;
        GuardedPlane plane(width, height, width + static_cast<uint32_t>(i));
        plane.fill_random(rng, 0, static_cast<uint8_t>(80 + 10 * i));
        jobs.push_back({plane, 1 + static_cast<uint32_t>(i) % 2, 1 + static_cast<uint32_t>(i) % 10});
    }
    std::vector<std::vector<uint8_t>> expected;
    for (Job job : jobs) {
        ASSERT_EQ(job.plane.enhance(job.mode, job.strength), 0);
        expected.push_back(job.plane.bytes());
    }

    std::vector<std::thread> threads;
    // Each thread writes only its own element, which needs no lock because separate bytes are
    // separate memory locations. 0xFF marks a job that has stored nothing yet.
    std::vector<uint8_t> statuses(jobs.size(), 0xFF);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // The index is captured by value because the loop goes on changing it; the vectors
        // captured by reference outlive the threads, which are joined below.
        threads.emplace_back([&, i] {
            for (int repeat = 0; repeat < 3; ++repeat) {
                GuardedPlane copy = jobs[i].plane;
                statuses[i] = copy.enhance(jobs[i].mode, jobs[i].strength);
                if (copy.bytes() != expected[i]) statuses[i] = 0xEE;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < jobs.size(); ++i) EXPECT_EQ(statuses[i], 0) << "job " << i;
}

}  // namespace
