// SPDX-License-Identifier: BSD-2-Clause
// Mode 2: the histogram grid, the black-level search, the gain and the
// shadow-lift map.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "black_stretch.h"
#include "support/guarded_plane.h"

namespace {

using testing_support::GuardedPlane;
using zanfor::BlackStretchParams;

BlackStretchParams analyze(GuardedPlane& plane, uint8_t strength) {
    return zanfor::black_stretch_analyze(zanfor::scalar_kernels(),
                                         {plane.base(), plane.stride(), plane.width(), plane.height()}, strength);
}

TEST(BlackStretch, PerSampleMap) {
    struct Case {
        uint8_t level;
        uint16_t gain;
        uint8_t from, to;
    };
    const Case cases[] = {
        {90, 197, 0, 0},  {90, 197, 90, 0},    {90, 197, 91, 2},   {90, 197, 100, 21},
        {90, 197, 128, 62}, {90, 197, 255, 253}, {19, 138, 19, 0},   {19, 138, 20, 2},
        {19, 138, 100, 87}, {19, 138, 255, 254},
    };
    for (const Case c : cases) {
        EXPECT_EQ(zanfor::black_stretch_sample(c.from, c.level, c.gain), c.to)
            << "L " << int{c.level} << " p " << int{c.from};
    }
    // 255 stays 255 only where 255 - L divides 32640.
    for (unsigned level = 19; level <= 90; ++level) {
        const auto gain = static_cast<uint16_t>(32640 / (255 - level));
        const bool exact = level == 51 || level == 63 || level == 85;
        EXPECT_EQ(zanfor::black_stretch_sample(255, static_cast<uint8_t>(level), gain) == 255, exact) << level;
    }
}

TEST(BlackStretch, ShadowLiftTableShape) {
    const auto& table = zanfor::ShadowLiftTable;
    unsigned largest_lift = 0;
    for (unsigned i = 0; i < 256; ++i) {
        EXPECT_GE(table[i], i);
        if (i > 0) {
            EXPECT_GE(table[i], table[i - 1]);
        }
        if (i == 0 || i >= 78) {
            EXPECT_EQ(table[i], i);
        }
        largest_lift = std::max(largest_lift, table[i] - i);
    }
    EXPECT_EQ(largest_lift, 7u);
    EXPECT_EQ(table[23], 30);
    EXPECT_EQ(table[77], 78);
}

// Black levels of planes whose samples are all dark: the search finds no
// value and ends at 255. On 353 x 144 the grid holds 3204 samples but the
// estimate is 3177; the bright count stops at 0 instead of wrapping.
TEST(BlackStretch, AllDarkPlanesEndTheSearchAt255) {
    const uint8_t expected_level[] = {42, 66, 89, 90, 90, 90, 90, 90, 90, 90};
    for (const auto& [width, height] : {std::pair{353u, 144u}, std::pair{200u, 150u}}) {
        for (uint8_t s = 1; s <= 10; ++s) {
            GuardedPlane plane(width, height, width);
            std::mt19937 rng(testing_support::run_seed() + s);
            plane.fill_random(rng, 0, 18);
            const BlackStretchParams params = analyze(plane, s);
            EXPECT_EQ(params.search_value, 255);
            EXPECT_EQ(params.bright_count, 0u);
            EXPECT_EQ(params.needed, 1u);
            EXPECT_EQ(params.black_level, expected_level[s - 1]) << "strength " << int{s};
            ASSERT_EQ(plane.enhance(2, s), 0);
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width / 8 * 8; ++x) ASSERT_EQ(plane.at(x, y), 0);
        }
    }
    GuardedPlane wide(353, 144, 353);
    wide.fill_value(3);
    const BlackStretchParams params = analyze(wide, 5);
    EXPECT_EQ(params.dark_count, 3204u);
    EXPECT_EQ(params.estimate, 3177u);
}

// A mostly dark wide plane with a few samples of 40 on the grid is judged
// like the same content in a narrow plane: black level 40 at strength 10.
// Were the bright count to wrap below 0, the search would never stop and the
// black level would jump to 90.
TEST(BlackStretch, DarkCountAboveTheEstimateDoesNotWrap) {
    for (const uint32_t width : {352u, 353u}) {
        GuardedPlane plane(width, 144, width);
        plane.fill_value(5);
        for (uint32_t i = 0; i < 20; ++i) plane.at(4 * i, 8) = 40;
        const BlackStretchParams params = analyze(plane, 10);
        EXPECT_EQ(params.search_value, 40) << width;
        EXPECT_EQ(params.black_level, 40) << width;
    }
}

TEST(BlackStretch, SearchStopsOnlyWhenTheRunningCountReachesN) {
    // 200 x 150 without dark samples: B = 30000 and N = 1441.
    for (const auto& [count_of_30, expected] : {std::pair{1440u, 200}, std::pair{1441u, 30}}) {
        GuardedPlane plane(200, 150, 200);
        const uint32_t at_30 = count_of_30;
        plane.fill([at_30](uint32_t x, uint32_t y) { return y * 200 + x < at_30 ? uint8_t{30} : uint8_t{200}; });
        const BlackStretchParams params = analyze(plane, 10);
        EXPECT_EQ(params.needed, 1441u);
        EXPECT_EQ(params.search_value, expected) << at_30;
    }
}

TEST(BlackStretch, BlackLevelFollowsTheStrength) {
    for (const uint8_t k : {uint8_t{19}, uint8_t{57}, uint8_t{90}, uint8_t{91}, uint8_t{200}, uint8_t{255}}) {
        GuardedPlane plane(176, 144, 176);
        plane.fill_value(k);
        for (uint8_t s = 1; s <= 10; ++s) {
            const BlackStretchParams params = analyze(plane, s);
            ASSERT_EQ(params.search_value, k);
            const unsigned level = std::min(19u + (k - 19u) * s / 10u, 90u);
            EXPECT_EQ(params.black_level, level) << int{k} << " strength " << int{s};
            EXPECT_EQ(params.gain, 32640u / (255 - level));
        }
    }
}

TEST(BlackStretch, RewriteThroughTheEntryPoint) {
    // Mostly 255, with fewer 91s, 100s and 128s than N: d = 255, L = 90 at
    // strength 10, G = 197.
    GuardedPlane plane(184, 144, 190);
    plane.fill([](uint32_t x, uint32_t y) {
        if (y != 7) return uint8_t{255};
        return x < 8 ? uint8_t{91} : x < 16 ? uint8_t{100} : x < 24 ? uint8_t{128} : uint8_t{60};
    });
    ASSERT_EQ(plane.enhance(2, 10), 0);
    EXPECT_EQ(plane.at(0, 7), 2);
    EXPECT_EQ(plane.at(8, 7), 21);
    EXPECT_EQ(plane.at(16, 7), 62);
    EXPECT_EQ(plane.at(24, 7), 0);
    EXPECT_EQ(plane.at(100, 100), 253);
    EXPECT_TRUE(plane.guards_intact());
}

TEST(BlackStretch, TrailingSamplesOfARowAreCountedButNeverRewritten) {
    // Width 181: the last 5 samples of each row are 30, everything else 200.
    // They are enough to set the black level, and stay as they are.
    GuardedPlane plane(181, 144, 181);
    plane.fill([](uint32_t x, uint32_t) { return x >= 176 ? uint8_t{30} : uint8_t{200}; });
    const BlackStretchParams params = analyze(plane, 10);
    EXPECT_EQ(params.search_value, 200);  // 720 samples of 30 are under N = 1252
    plane.fill([](uint32_t x, uint32_t) { return x >= 170 ? uint8_t{30} : uint8_t{200}; });
    EXPECT_EQ(analyze(plane, 10).search_value, 30);
    ASSERT_EQ(plane.enhance(2, 10), 0);
    for (uint32_t y = 0; y < 144; ++y) {
        for (uint32_t x = 170; x < 176; ++x) ASSERT_EQ(plane.at(x, y), 0);
        for (uint32_t x = 176; x < 181; ++x) ASSERT_EQ(plane.at(x, y), 30);
    }
}

TEST(BlackStretch, SparseGridTakesTheFirstRowOfAPartialGroup) {
    GuardedPlane plane(400, 145, 400);
    plane.fill_value(200);
    const BlackStretchParams before = analyze(plane, 10);
    for (uint32_t x = 0; x < 400; x += 4) plane.at(x, 144) = 50;  // 100 samples, N = 1 + 6 * 3625 / 125 = 175
    for (uint32_t x = 0; x < 400; x += 4) plane.at(x, 140) = 50;
    EXPECT_EQ(before.search_value, 200);
    const BlackStretchParams after = analyze(plane, 10);
    EXPECT_EQ(after.needed, 175u);
    EXPECT_EQ(after.search_value, 50);  // 200 samples of 50 on rows 140 and 144
    plane.fill_value(200);
    for (uint32_t x = 1; x < 400; x += 4) plane.at(x, 140) = 50;  // off the grid
    for (uint32_t x = 0; x < 400; x += 4) plane.at(x, 143) = 50;  // off the grid
    EXPECT_EQ(analyze(plane, 10).search_value, 200);
}

}  // namespace
