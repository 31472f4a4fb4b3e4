// SPDX-License-Identifier: BSD-2-Clause
// The stream layer's targets, each on a small constructed clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "clips.h"
#include "flash_scene.h"

namespace zanfor::stream_test {
namespace {

// The largest difference between two frames over rows [top, bottom).
int max_difference(const Plane& a, const Plane& b, uint32_t width, uint32_t top, uint32_t bottom) {
    int worst = 0;
    for (std::size_t i = std::size_t{top} * width; i < std::size_t{bottom} * width; ++i)
        worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
    return worst;
}

// A bright box on frames 10 to 19 of a 40-frame clip: with smoothing, the
// picture above it comes out as without the box, within a level in mode 1;
// without smoothing it does not (so the clip shows the fault). Mode 2
// hardly looks at bright samples: there the box shifts which frame of the
// pan is the median, by a black level or so. The same with and without
// look-ahead: a box is a step, no trend that narrows the window.
TEST(StreamClips, AShortBrightBoxDoesNotMoveThePictureAroundIt) {
    constexpr uint32_t kW = 360, kH = 288, kBoxTop = 240;
    const Clip plain = dark_pan(kW, kH, 40);
    Clip boxed = plain;
    fill_box(boxed, 10, 19, 80, kBoxTop, 200, 24, 235);
    for (const auto& [mode, lookahead] : {std::pair{1u, ZANFOR_LOOKAHEAD_OFF}, std::pair{2u, ZANFOR_LOOKAHEAD_OFF},
                                          std::pair{1u, ZANFOR_LOOKAHEAD_ON}, std::pair{2u, ZANFOR_LOOKAHEAD_ON}}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << ", look-ahead " << lookahead);
        const ZanforStreamSettings smoothed =
            settings_for(mode, 10, 25, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_LIBRARY, lookahead);
        const auto smooth_plain = stream_output(plain, smoothed);
        const auto smooth_boxed = stream_output(boxed, smoothed);
        const auto single_plain = stream_output(plain, settings_for(mode, 10, 0));
        const auto single_boxed = stream_output(boxed, settings_for(mode, 10, 0));
        int moved_without_smoothing = 0;
        for (uint32_t f = 0; f < 40; ++f) {
            EXPECT_LE(max_difference(smooth_plain[f], smooth_boxed[f], kW, 0, kBoxTop), static_cast<int>(mode)) << "frame " << f;
            moved_without_smoothing =
                std::max(moved_without_smoothing, max_difference(single_plain[f], single_boxed[f], kW, 0, kBoxTop));
        }
        if (mode == 1) {
            EXPECT_GT(moved_without_smoothing, 1);
        }
    }
}

// Two unrelated scenes: the cut is found at its frame and nowhere else,
// and from the second frame after it the output is the new scene's own.
TEST(StreamClips, AHardCutRestartsAtOnce) {
    constexpr uint32_t kW = 400, kH = 240, kCut = 20;
    Clip clip = dark_pan(kW, kH, 40, 0);
    const Clip second = dark_pan(kW, kH, 40, 1);
    for (uint32_t f = kCut; f < 40; ++f) clip.frames[f] = second.frames[f];
    for (const uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        std::vector<ZanforFramePlan> plans;
        const auto out = stream_output(clip, settings_for(mode, 10, 25), &plans);
        for (uint32_t f = 0; f < 40; ++f) EXPECT_EQ(plans[f].scene_cut, f == 0 || f == kCut ? 1 : 0) << "frame " << f;
        for (uint32_t f = kCut + 1; f < 40; ++f) {
            const Plane own = library_output(clip.frames[f], kW, kW, kH, mode, 10);
            EXPECT_LE(std::fabs(mean_of(out[f]) - mean_of(own)), 1.0) << "frame " << f;
        }
    }
}

// The causal window (flash_scene.h).
TEST(StreamClips, AFlashDoesNotEndTheScene) { expect_a_flash_keeps_the_scene(ZANFOR_LOOKAHEAD_OFF); }

// A 30-frame fade-in from black is no cut, and the output never gets
// darker from one frame to the next while the input gets brighter.
TEST(StreamClips, AFadeInNeverDarkensAndIsNoCut) {
    constexpr uint32_t kW = 360, kH = 240, kFrames = 30;
    Clip clip{kW, kH, {}};
    for (uint32_t f = 0; f < kFrames; ++f) {
        Plane p = dark_texture(kW, kH, f, 1);
        for (uint8_t& s : p) s = static_cast<uint8_t>(s * f / (kFrames - 1));
        clip.frames.push_back(p);
    }
    for (const uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        std::vector<ZanforFramePlan> plans;
        const auto out = stream_output(clip, settings_for(mode, 10, 25), &plans);
        for (uint32_t f = 1; f < kFrames; ++f) {
            EXPECT_EQ(plans[f].scene_cut, 0) << "frame " << f;
            if (mean_of(clip.frames[f]) > mean_of(clip.frames[f - 1])) {
                EXPECT_GE(mean_of(out[f]), mean_of(out[f - 1])) << "frame " << f;
            }
        }
    }
}

// Bars around a picture: the picture comes out as the library makes it
// alone, the bars as they were; bars that leave too small a picture, or
// come and go, are not used.
struct BarsCase {
    const char* name;
    uint32_t width, height;     // the frame
    uint32_t x, y, w, h;        // the picture inside bars of value 16
    bool used;                  // whether the area should be the picture
};

class ActiveAreaCases : public ::testing::TestWithParam<BarsCase> {};

TEST_P(ActiveAreaCases, InsideIsThePictureAloneAndBarsStay) {
    const BarsCase& c = GetParam();
    Clip clip{c.width, c.height, {}};
    const Clip picture = dark_pan(c.w, c.h, 4, 2);
    for (const Plane& inside : picture.frames) {
        Plane frame(std::size_t{c.width} * c.height, 16);
        for (uint32_t r = 0; r < c.h; ++r)
            std::copy_n(inside.data() + std::size_t{r} * c.w, c.w, frame.data() + std::size_t{r + c.y} * c.width + c.x);
        clip.frames.push_back(frame);
    }
    for (const uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        std::vector<ZanforFramePlan> plans;
        const auto out = stream_output(clip, settings_for(mode, 10, 0, ZANFOR_ACTIVE_AREA_AUTO), &plans);
        for (uint32_t f = 0; f < clip.frames.size(); ++f) {
            const ZanforFramePlan& p = plans[f];
            if (!c.used) {
                EXPECT_EQ(p.area_width * p.area_height, c.width * c.height);
                EXPECT_EQ(out[f], library_output(clip.frames[f], c.width, c.width, c.height, mode, 10));
                continue;
            }
            EXPECT_EQ((std::vector<uint32_t>{p.area_x, p.area_y, p.area_width, p.area_height}),
                      (std::vector<uint32_t>{c.x, c.y, c.w, c.h}));
            const Plane alone = library_output(picture.frames[f], c.w, c.w, c.h, mode, 10);
            for (uint32_t r = 0; r < c.height; ++r) {
                for (uint32_t x = 0; x < c.width; ++x) {
                    const std::size_t i = std::size_t{r} * c.width + x;
                    const bool inside = r >= c.y && r < c.y + c.h && x >= c.x && x < c.x + c.w;
                    const uint8_t want = inside ? alone[std::size_t{r - c.y} * c.w + (x - c.x)] : 16;
                    ASSERT_EQ(out[f][i], want) << "frame " << f << " at " << x << "," << r;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bars, ActiveAreaCases,
                         ::testing::Values(BarsCase{"letterbox", 720, 576, 0, 72, 720, 432, true},
                                           BarsCase{"pillarbox", 400, 200, 40, 0, 320, 200, true},
                                           BarsCase{"windowbox", 400, 300, 24, 20, 352, 260, true},
                                           BarsCase{"too_small_inside", 240, 200, 0, 30, 240, 140, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Bars that appear are used once they have held for 8 frames; until then
// the area stays the whole frame, and the change restarts the smoothing.
TEST(StreamClips, NewBarsAreUsedOnceTheyHold) {
    constexpr uint32_t kW = 400, kH = 300, kFirst = 4, kHeld = 8;
    Clip clip = dark_pan(kW, kH, 14, 2);
    fill_box(clip, kFirst, 13, 0, 0, kW, 20, 16);
    fill_box(clip, kFirst, 13, 0, kH - 20, kW, 20, 16);
    std::vector<ZanforFramePlan> plans;
    stream_output(clip, settings_for(2, 5, 10, ZANFOR_ACTIVE_AREA_AUTO), &plans);
    for (uint32_t f = 0; f < 14; ++f) {
        const bool held = f >= kFirst + kHeld - 1;
        EXPECT_EQ(plans[f].area_y, held ? 20u : 0u) << "frame " << f;
        EXPECT_EQ(plans[f].area_height, held ? kH - 40 : kH) << "frame " << f;
        EXPECT_EQ(plans[f].scene_cut, f == 0 || f == kFirst + kHeld - 1 ? 1 : 0) << "frame " << f;
    }
}

// At a width that is not a multiple of 8, whole edges give the last
// samples of a row the row's value; library edges give the library's bytes.
TEST(StreamClips, WholeEdgesLeaveNoStripe) {
    constexpr uint32_t kW = 854, kH = 480;
    Clip clip{kW, kH, {}};
    Plane rows(std::size_t{kW} * kH);
    for (uint32_t r = 0; r < kH; ++r) std::fill_n(rows.data() + std::size_t{r} * kW, kW, 10 + r % 120);
    clip.frames.push_back(rows);
    for (const uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        const auto whole = stream_output(clip, settings_for(mode, 10, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE));
        const Plane library = library_output(rows, kW, kW, kH, mode, 10);
        bool library_has_stripe = false;
        for (uint32_t r = 0; r < kH; ++r) {
            const uint8_t* row = whole[0].data() + std::size_t{r} * kW;
            ASSERT_TRUE(std::all_of(row, row + kW, [&](uint8_t s) { return s == row[0]; })) << "row " << r;
            library_has_stripe |= library[std::size_t{r} * kW] != library[std::size_t{r} * kW + kW - 1];
        }
        EXPECT_TRUE(library_has_stripe);
        const auto as_library =
            stream_output(clip, settings_for(mode, 10, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_LIBRARY));
        EXPECT_EQ(as_library[0], library);
    }
}

}  // namespace
}  // namespace zanfor::stream_test
