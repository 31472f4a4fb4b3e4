// SPDX-License-Identifier: BSD-2-Clause
// The library against the plain per-sample model of the tests, on random
// planes and on planes built to put the gain chain on a rounding edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dark_curve.h"
#include "support/guarded_plane.h"
#include "support/reference_model.h"
#include "support/statistics_plane.h"

namespace {

using testing_support::GuardedPlane;

// Runs the library on plane and the model on a copy; both whole buffers,
// margins and pads included, must come out the same.
void expect_matches_model(GuardedPlane& plane, uint32_t mode, uint32_t strength) {
    GuardedPlane expected = plane;
    const uint8_t model_status = model::enhance(expected.base(), expected.stride(), expected.width(),
                                                expected.height(), mode, strength);
    const uint8_t status = plane.enhance(mode, strength);
    ASSERT_EQ(status, model_status);
    ASSERT_EQ(plane.bytes(), expected.bytes());
}

uint8_t random_sample(std::mt19937& rng, int style) {
    switch (style) {
        case 0: return static_cast<uint8_t>(rng());                    // uniform
        case 1: return static_cast<uint8_t>(rng() % 40);               // dark, around 18/19
        case 2: return static_cast<uint8_t>(rng() % 2 ? 254 : 255);   // bright noise
        case 3: return static_cast<uint8_t>(rng() % 2);               // 0/1 noise
        default: return static_cast<uint8_t>(60 + rng() % 80);        // mid grey
    }
}

TEST(ModelComparison, RandomPlanes) {
    std::mt19937 rng(testing_support::run_seed());
    const uint32_t widths[] = {176, 177, 183, 200, 351, 352, 353, 360, 479, 720, 1917, 1920};
    const uint32_t heights[] = {144, 145, 146, 147, 200, 576, 1088};
    for (int round = 0; round < 120; ++round) {
        const uint32_t width = widths[rng() % std::size(widths)];
        const uint32_t height = heights[rng() % std::size(heights)];
        const uint32_t stride = width + (rng() % 3 == 0 ? 0 : rng() % 70);
        const int style = static_cast<int>(rng() % 5);
        const uint32_t mode = 1 + rng() % 2;
        const uint32_t strength = rng() % 11 | (rng() % 4 == 0 ? 0x300u : 0u);
        SCOPED_TRACE(testing::Message() << width << "x" << height << " stride " << stride << " style " << style
                                        << " mode " << mode << " strength " << strength);
        GuardedPlane plane(width, height, stride, rng() % 64);
        // Smooth areas and noise, so that both the gate and the curve matter.
        const uint8_t level = random_sample(rng, style);
        plane.fill([&](uint32_t x, uint32_t y) {
            return (x / 16 + y / 16) % 3 == 0 ? level : random_sample(rng, style);
        });
        expect_matches_model(plane, mode, strength);
    }
}

// The gain chain truncates W; on these planes W lies a hair below a whole
// number that exact arithmetic reaches, so extended precision, a fused
// multiply-add or a reordered step gives a different gain.
TEST(ModelComparison, PlanesOnARoundingEdge) {
    const auto targets = testing_support::rounding_edge_targets(40);
    ASSERT_GE(targets.size(), 20u);
    for (const auto& target : targets) {
        auto plane = testing_support::plane_with_statistics(target);
        ASSERT_TRUE(plane);
        const zanfor::DarkCurveParams params = zanfor::dark_curve_analyze(
            zanfor::scalar_kernels(), {plane->base(), 176, 176, 144}, target.strength);
        SCOPED_TRACE(testing::Message() << "strength " << int{target.strength} << " mean " << target.mean
                                        << " count " << target.dark_count << " sum " << target.dark_sum);
        EXPECT_EQ(params.gain, model::dark_curve_gain(target.dark_sum, target.dark_count, params.threshold,
                                                      params.boost));
        EXPECT_NE(params.gain, testing_support::exact_gain_floor(target.dark_sum, target.dark_count,
                                                                 params.threshold, params.boost));
        expect_matches_model(*plane, 1, target.strength);
    }
}

// Gains on rounding edges, found once and written down, so that a fault
// shared by the library and the model shows up too.
TEST(ModelComparison, GoldenGainsOnRoundingEdges) {
    struct Golden {
        uint32_t sum, count;
        uint8_t threshold, boost;
        int16_t gain;  // exact arithmetic gives gain + 1
    };
    const Golden goldens[] = {
        {2551104, 24768, 128, 21, 511},  {258852, 12000, 32, 0, 2047}, {109280, 5000, 32, 0, 2047},
        {484744, 24768, 64, 1, 1023},    {479688, 12672, 64, 1, 561},  {244388, 12672, 64, 1, 1023},
    };
    for (const Golden g : goldens) {
        EXPECT_EQ(zanfor::dark_curve_gain(g.sum, g.count, g.threshold, g.boost), g.gain) << g.sum << "/" << g.count;
        EXPECT_EQ(testing_support::exact_gain_floor(g.sum, g.count, g.threshold, g.boost), g.gain + 1);
    }
}

}  // namespace
