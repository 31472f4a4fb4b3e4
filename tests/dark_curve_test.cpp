// SPDX-License-Identifier: BSD-2-Clause
// Mode 1: the statistics grids, the threshold, the gain chain and the curve.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dark_curve.h"
#include "support/guarded_plane.h"

namespace {

using testing_support::GuardedPlane;
using zanfor::DarkCurveParams;

DarkCurveParams analyze(GuardedPlane& plane, uint8_t strength) {
    return zanfor::dark_curve_analyze(zanfor::scalar_kernels(),
                                      {plane.base(), plane.stride(), plane.width(), plane.height()}, strength);
}

struct Band {
    uint32_t first_column, last_column;
    uint8_t value;
};

void fill_bands(GuardedPlane& plane, const std::vector<Band>& bands) {
    plane.fill([&](uint32_t x, uint32_t) {
        for (const Band& band : bands)
            if (x >= band.first_column && x <= band.last_column) return band.value;
        return uint8_t{0};
    });
}

struct WorkedExample {
    const char* name;
    std::vector<Band> bands;
    uint8_t strength;
    uint32_t mean;
    uint8_t threshold;
    uint32_t count;
    int16_t gain;
    std::vector<std::pair<uint8_t, uint8_t>> becomes;
};

// Planes of 176 x 144. In the last one the double-precision chain gives
// W = 511.99999999999994 where exact arithmetic gives 512: a gain of 512
// would turn 64 into 32, and only a chain evaluated with a wider
// significand, or with steps fused or reordered, produces it.
const WorkedExample kWorkedExamples[] = {
    {"every sample 100", {{0, 175, 100}}, 10, 100, 121, 25344, 541, {{100, 83}}},
    {"30 and 200", {{0, 87, 30}, {88, 175, 200}}, 5, 115, 127, 12672, 516, {{30, 8}, {200, 200}}},
    {"60 and 200", {{0, 131, 60}, {132, 175, 200}}, 10, 95, 115, 19008, 341, {{60, 43}, {200, 200}}},
    {"every sample 20", {{0, 175, 20}}, 10, 20, 25, 25344, 1572, {{20, 18}}},
    {"every sample 10", {{0, 175, 10}}, 10, 10, 13, 1, 5041, {{10, 8}}},
    {"gain 511, not 512",
     {{0, 42, 64}, {43, 171, 116}, {172, 175, 255}},
     10, 106, 128, 24768, 511,
     {{64, 33}, {116, 106}, {255, 255}}},
};

TEST(DarkCurve, WorkedExamples) {
    for (const WorkedExample& example : kWorkedExamples) {
        SCOPED_TRACE(example.name);
        GuardedPlane plane(176, 144, 176);
        fill_bands(plane, example.bands);
        const DarkCurveParams params = analyze(plane, example.strength);
        EXPECT_EQ(params.mean, example.mean);
        EXPECT_EQ(params.threshold, example.threshold);
        EXPECT_EQ(params.dark_count, example.count);
        EXPECT_EQ(params.gain, example.gain);

        std::vector<uint8_t> before(256);
        for (uint32_t x = 0; x < 176; ++x) before[x] = plane.at(x, 0);
        ASSERT_EQ(plane.enhance(1, example.strength), 0);
        for (const auto& [from, to] : example.becomes) {
            for (uint32_t x = 0; x < 176; ++x) {
                if (before[x] != from) continue;
                ASSERT_EQ(plane.at(x, 0), to) << "column " << x;
                ASSERT_EQ(plane.at(x, 143), to) << "column " << x;
            }
        }
        EXPECT_TRUE(plane.guards_intact());
    }
}

// For t <= 10 the gain depends on t alone. t = 1 and t = 2 reach W = 65536
// and 32768, which saturate to 32767 instead of wrapping to 0 and -32768.
TEST(DarkCurve, GainForSmallThresholdsSaturates) {
    const int16_t expected[] = {32767, 32767, 21845, 16384, 13107, 10922, 9362, 8192, 7281, 6553};
    for (uint8_t t = 1; t <= 10; ++t) {
        SCOPED_TRACE(int{t});
        EXPECT_EQ(zanfor::dark_curve_gain(0, 1, t, 0), expected[t - 1]);
        EXPECT_EQ(zanfor::dark_curve_gain(19 * 50, 50, t, t / 5), expected[t - 1]);
    }
}

struct UnchangedCase {
    const char* name;
    uint32_t width, height;
    uint8_t value, strength;
    uint32_t mean;
    uint8_t threshold;
};

// Uniform planes that no strength changes. A plane of 1 has t = 2; with a
// wrapped gain of -32768 every 1 would turn into 2, with the saturated gain
// nothing moves, as for a plane of 0 (t = 1).
const UnchangedCase kUnchanged[] = {
    {"all 255, narrow", 352, 144, 255, 10, 255, 0},
    {"all 255, wide, height a multiple of 4", 360, 148, 255, 10, 255, 0},
    {"all 255, 353 x 145: divisor above the grid count", 353, 145, 255, 10, 253, 230},
    {"all 0", 200, 150, 0, 10, 0, 1},
    {"all 1", 200, 150, 1, 10, 1, 2},
    {"all 1, wide", 400, 144, 1, 7, 1, 2},
    {"all 254, strength 1", 200, 150, 254, 1, 254, 230},
};

TEST(DarkCurve, PlanesThatStayUnchanged) {
    for (const UnchangedCase& c : kUnchanged) {
        SCOPED_TRACE(c.name);
        GuardedPlane plane(c.width, c.height, c.width + 3);
        plane.fill_value(c.value);
        const DarkCurveParams params = analyze(plane, c.strength);
        EXPECT_EQ(params.mean, c.mean);
        EXPECT_EQ(params.threshold, c.threshold);
        const std::vector<uint8_t> before = plane.bytes();
        ASSERT_EQ(plane.enhance(1, c.strength), 0);
        EXPECT_EQ(plane.bytes(), before);
    }
}

TEST(DarkCurve, DarkStatisticsCountFrom19UpToTheThreshold) {
    // All 100 at strength 10 gives t = 121; samples of 18, 19, 121, 122 and
    // 220 in row 0 keep the sum, and so the mean, as it was.
    GuardedPlane plane(176, 144, 176);
    plane.fill_value(100);
    const uint8_t marks[] = {18, 19, 121, 122, 220};
    for (uint32_t x = 0; x < 5; ++x) plane.at(x, 0) = marks[x];
    const DarkCurveParams params = analyze(plane, 10);
    ASSERT_EQ(params.threshold, 121);
    EXPECT_EQ(params.dark_count, 176u * 144 - 5 + 2);
    EXPECT_EQ(params.dark_sum, 100u * (176 * 144 - 5) + 19 + 121);
}

TEST(DarkCurve, WidePlanesAreJudgedFromTheirGrids) {
    // 352 wide: every sample counts. Odd columns dark, even ones bright.
    GuardedPlane narrow(352, 144, 352);
    narrow.fill([](uint32_t x, uint32_t) { return x % 2 ? uint8_t{40} : uint8_t{200}; });
    EXPECT_EQ(analyze(narrow, 10).mean, 120u);

    // 360 x 148: columns 0, 4, 8, ... are 100, the rest 240. Only the 100s
    // are on either grid.
    GuardedPlane wide(360, 148, 360);
    wide.fill([](uint32_t x, uint32_t) { return x % 4 ? uint8_t{240} : uint8_t{100}; });
    const DarkCurveParams params = analyze(wide, 10);
    EXPECT_EQ(params.mean, 100u);
    EXPECT_EQ(params.threshold, 121);
    EXPECT_EQ(params.gain, 541);
    ASSERT_EQ(wide.enhance(1, 10), 0);
    for (uint32_t y = 0; y < 148; ++y)
        for (uint32_t x = 0; x < 360; ++x) ASSERT_EQ(wide.at(x, y), x % 4 ? 240 : 83) << x << "," << y;
}

TEST(DarkCurve, TrailingRowsAndColumnsOfTheBrightnessGrid) {
    // Height 145: the brightness grid stops at row 140, the dark grid takes
    // row 144. Width 1917: brightness ends at column 1868 (39 blocks of 48),
    // the dark grid runs to column 1916.
    struct Case {
        uint32_t width, height, x, y;
        bool in_brightness;
    };
    for (const Case c : {Case{400, 145, 0, 144, false}, Case{400, 145, 0, 140, true},
                         Case{1917, 144, 1872, 0, false}, Case{1917, 144, 1868, 0, true},
                         Case{1917, 144, 1916, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
        GuardedPlane plane(c.width, c.height, c.width);
        plane.fill_value(250);
        const DarkCurveParams bright = analyze(plane, 5);
        plane.at(c.x, c.y) = 50;
        const DarkCurveParams marked = analyze(plane, 5);
        EXPECT_EQ(marked.brightness_sum != bright.brightness_sum, c.in_brightness);
        EXPECT_EQ(marked.dark_count, 1u);  // the 50 lies on the dark grid
        EXPECT_EQ(marked.dark_sum, 50u);
    }
    GuardedPlane plane(400, 145, 400);
    plane.fill_value(100);
    EXPECT_EQ(analyze(plane, 1).divisor, 3u * 8 * 145);
}

TEST(DarkCurve, TrailingSamplesOfARowAreReadButNeverRewritten) {
    std::mt19937 rng(testing_support::run_seed());
    for (const uint32_t width : {181u, 353u, 1917u}) {
        GuardedPlane plane(width, 146, width + 5);
        plane.fill_random(rng, 19, 90);
        const GuardedPlane original = plane;
        ASSERT_EQ(plane.enhance(1, 10), 0);
        uint32_t changed = 0;
        for (uint32_t y = 0; y < 146; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                if (x >= width / 8 * 8) {
                    ASSERT_EQ(plane.at(x, y), original.at(x, y)) << x << "," << y;
                }
                changed += plane.at(x, y) != original.at(x, y);
            }
        }
        EXPECT_GT(changed, 0u);
        EXPECT_TRUE(plane.guards_intact());
    }
}

TEST(DarkCurve, GateSkipsGroupsAtOrAboveTheThreshold) {
    // t = 121: a group is rewritten only when one of its samples has p/2 < 60.
    // Every sample at or above t - 1 is left alone by the curve anyway, so the
    // map and the gate must agree.
    for (unsigned p = 0; p < 256; ++p) {
        if (zanfor::dark_curve_gate_opens(static_cast<uint8_t>(p), 121)) continue;
        EXPECT_EQ(zanfor::dark_curve_sample(static_cast<uint8_t>(p), 121, 541), p);
    }
}

}  // namespace
