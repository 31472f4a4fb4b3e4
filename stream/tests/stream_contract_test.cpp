// SPDX-License-Identifier: BSD-2-Clause
// The stream layer's contract: the library's bytes where it promises them,
// the library's gate where the parameters are its own, refusals that
// leave everything as it was, and plans that apply on any thread.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "clips.h"
#include "dark_curve.h"
#include "plan_seal.h"

namespace zanfor::stream_test {
namespace {

using zanfor::stream::seal_plan;

struct LibraryCase {
    const char* name;
    uint32_t width, height, stride;
    uint32_t mode, strength;
    int fill;  // -1: the dark pan, else every sample this value
};

class LibraryBytes : public ::testing::TestWithParam<LibraryCase> {};

Clip clip_for(const LibraryCase& c, uint32_t frames) {
    Clip clip{c.stride, c.height, {}};
    for (uint32_t f = 0; f < frames; ++f) {
        Plane p = c.fill < 0 ? dark_texture(c.stride, c.height, f) : Plane(std::size_t{c.stride} * c.height,
                                                                            static_cast<uint8_t>(c.fill));
        clip.frames.push_back(p);
    }
    return clip;
}

// With no smoothing, the whole frame and the library's edges, every frame
// is the library's; so is every frame of a still clip with smoothing, whose
// smoothed parameters are the frame's own. The bytes between rows stay.
TEST_P(LibraryBytes, EqualTheLibrarysWhereTheParametersAreItsOwn) {
    const LibraryCase& c = GetParam();
    for (const uint32_t smooth : {0u, 25u}) {
        SCOPED_TRACE(smooth);
        Clip clip = clip_for(c, 4);
        if (smooth != 0) clip.frames.assign(4, clip.frames[0]);
        const ZanforStreamSettings settings =
            settings_for(c.mode, c.strength, smooth, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_LIBRARY);
        ZanforStream* s = zanfor_stream_new(&settings);
        ASSERT_NE(s, nullptr);
        for (const Plane& in : clip.frames) {
            Plane out = in;
            ZanforFramePlan plan;
            ASSERT_EQ(zanfor_stream_process(s, out.data(), c.stride, c.width, c.height, &plan), 0);
            EXPECT_EQ(out, library_output(in, c.stride, c.width, c.height, c.mode, c.strength));
            EXPECT_EQ(plan.library_bytes, 1);
        }
        zanfor_stream_free(s);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Planes, LibraryBytes,
    ::testing::Values(LibraryCase{"smallest_mode1", 176, 144, 176, 1, 10, -1},
                      LibraryCase{"odd_width_wide_stride_mode1", 181, 150, 200, 1, 7, -1},
                      LibraryCase{"odd_width_wide_stride_mode2", 181, 150, 200, 2, 3, -1},
                      LibraryCase{"sparse_grid_mode1", 353, 145, 353, 1, 10, -1},
                      LibraryCase{"sparse_grid_mode2", 721, 577, 736, 2, 10, -1},
                      LibraryCase{"largest_mode2", 1920, 1088, 1920, 2, 5, -1},
                      LibraryCase{"all_ones_mode1", 200, 150, 200, 1, 10, 1},
                      LibraryCase{"all_white_mode1", 200, 150, 200, 1, 10, 255},
                      LibraryCase{"all_black_mode2", 200, 150, 200, 2, 10, 0},
                      LibraryCase{"strength_0", 200, 150, 200, 2, 0, -1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Strength 0 changes no sample of any value, in any column (the last
// width mod 8 too, whatever the edges), and its plan's map is the identity.
TEST(StreamContract, StrengthZeroChangesNoSample) {
    constexpr uint32_t kWidth = 203, kHeight = 150;  // 203 = 25 groups of 8 and 3
    Plane in(std::size_t{kWidth} * kHeight);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7 + i / kWidth);
    for (uint32_t mode = 1; mode <= 2; ++mode) {
        for (const ZanforEdges edges : {ZANFOR_EDGES_WHOLE, ZANFOR_EDGES_LIBRARY}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " edges " + std::to_string(edges));
            const ZanforStreamSettings settings = settings_for(mode, 0, 0, ZANFOR_ACTIVE_AREA_FULL, edges);
            ZanforStream* s = zanfor_stream_new(&settings);
            ASSERT_NE(s, nullptr);
            Plane out = in;
            ZanforFramePlan plan;
            ASSERT_EQ(zanfor_stream_process(s, out.data(), kWidth, kWidth, kHeight, &plan), 0);
            EXPECT_EQ(out, in);
            for (unsigned v = 0; v < 256; ++v) EXPECT_EQ(plan.map[v], v) << "map[" << v << "]";
            zanfor_stream_free(s);
        }
    }
}

// Smoothed mode-1 parameters need not be a pair that one frame would give:
// groups of 8 are still rewritten only where the library's gate opens, and
// with whole edges the samples after the last group count as one more group.
TEST(StreamContract, SmoothedParametersKeepTheLibrarysGate) {
    constexpr uint32_t kW = 203, kH = 150;
    for (const ZanforEdges edges : {ZANFOR_EDGES_LIBRARY, ZANFOR_EDGES_WHOLE}) {
        SCOPED_TRACE(edges);
        const ZanforStreamSettings settings = settings_for(1, 10, 0, ZANFOR_ACTIVE_AREA_FULL, edges);
        ZanforStream* stream = zanfor_stream_new(&settings);
        ZanforFramePlan plan;
        const Plane dark(std::size_t{kW} * kH, 40);
        ASSERT_EQ(zanfor_stream_plan(stream, dark.data(), kW, kW, kH, &plan), 0);
        // A gain from a darker frame, high enough to move t - 1; sealed
        // again as the stream would have sealed it.
        plan.applied.gain = 2000;
        seal_plan(plan);
        const auto t = static_cast<uint8_t>(plan.applied.threshold_or_black);
        const auto mapped = [&](uint8_t p) { return dark_curve_sample(p, t, 2000); };
        ASSERT_NE(mapped(t - 1), t - 1) << "the fixture must make the gate matter";
        // Rows of groups that all sit at t - 1 (gate shut unless t is even)
        // or hold one sample below (gate open).
        Plane frame(std::size_t{kW} * kH);
        for (uint32_t r = 0; r < kH; ++r)
            for (uint32_t x = 0; x < kW; ++x)
                frame[std::size_t{r} * kW + x] = static_cast<uint8_t>(r % 3 == 0 && x % 8 == r % 8 ? t - 3 : t - 1);
        Plane out = frame;
        ASSERT_EQ(zanfor_stream_apply(&plan, out.data(), kW, kW, kH), 0);
        for (uint32_t r = 0; r < kH; ++r) {
            for (uint32_t g = 0; g < kW; g += 8) {
                const uint32_t end = std::min(g + 8, kW);
                const bool tail = end - g < 8;
                bool open = false;
                for (uint32_t x = g; x < end; ++x) open |= (frame[std::size_t{r} * kW + x] >> 1) < (t >> 1);
                const bool written = open && (!tail || edges == ZANFOR_EDGES_WHOLE);
                for (uint32_t x = g; x < end; ++x) {
                    const uint8_t in = frame[std::size_t{r} * kW + x];
                    ASSERT_EQ(out[std::size_t{r} * kW + x], written ? mapped(in) : in) << x << "," << r;
                }
            }
        }
        zanfor_stream_free(stream);
    }
}

// An enum field holding a value no enumerator has, as a C host can store.
template <typename Enum>
ZanforStreamSettings with_stored(ZanforStreamSettings s, Enum ZanforStreamSettings::*field, int value) {
    std::memcpy(&(s.*field), &value, sizeof value);
    return s;
}

TEST(StreamContract, BadSettingsAreRefusedByName) {
    const ZanforStreamSettings good{1, 5, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF};
    const struct {
        ZanforStreamSettings settings;
        const char* named;
    } cases[] = {
        {{0, 5, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF}, "mode"},
        {{3, 5, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF}, "mode"},
        {{1, 11, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF}, "strength"},
        {{1, 5, ZANFOR_STREAM_MAX_SMOOTH + 1, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF}, "smooth"},
        {with_stored(good, &ZanforStreamSettings::active_area, 2), "active area"},
        {with_stored(good, &ZanforStreamSettings::edges, -1), "edges"},
        {with_stored(good, &ZanforStreamSettings::range, 3), "range"},
        {with_stored(good, &ZanforStreamSettings::lookahead, 2), "lookahead"},
    };
    for (const auto& c : cases) {
        const char* message = zanfor_stream_check_settings(&c.settings);
        ASSERT_NE(message, nullptr) << c.named;
        EXPECT_EQ(std::string(message).rfind(c.named, 0), 0u) << message;
        EXPECT_EQ(zanfor_stream_new(&c.settings), nullptr);
    }
    ZanforStreamSettings defaults;
    zanfor_stream_default_settings(&defaults);
    EXPECT_EQ(zanfor_stream_check_settings(&defaults), nullptr);
    ZanforStreamSettings largest = defaults;
    largest.smooth_frames = ZANFOR_STREAM_MAX_SMOOTH;
    EXPECT_EQ(zanfor_stream_check_settings(&largest), nullptr);
    ZanforStream* stream = zanfor_stream_new(&defaults);
    EXPECT_EQ(zanfor_stream_set_settings(stream, &cases[0].settings), 1);
    zanfor_stream_free(stream);
}

// A refused plane leaves the stream as it was: the next frame is judged as
// if the refused call had not been made. A plan applies only to its size.
TEST(StreamContract, RefusalsChangeNothing) {
    constexpr uint32_t kW = 200, kH = 150;
    const Clip clip = dark_pan(kW, kH, 3);
    const ZanforStreamSettings settings = settings_for(1, 6, 5);
    ZanforStream* stream = zanfor_stream_new(&settings);
    ZanforFramePlan plan, after;
    ASSERT_EQ(zanfor_stream_plan(stream, clip.frames[0].data(), kW, kW, kH, &plan), 0);
    Plane big(std::size_t{1921} * kH, 40);
    const struct {
        const uint8_t* base;
        uint32_t stride, width, height;
    } refused[] = {{nullptr, kW, kW, kH}, {big.data(), 1921, 1921, kH}, {big.data(), kW, kW, 143},
                   {big.data(), 175, 175, kH}, {big.data(), kW, kW, 1089}, {big.data(), kW - 1, kW, kH}};
    for (const auto& r : refused) EXPECT_EQ(zanfor_stream_plan(stream, r.base, r.stride, r.width, r.height, &after), 1);
    ASSERT_EQ(zanfor_stream_plan(stream, clip.frames[1].data(), kW, kW, kH, &after), 0);
    EXPECT_EQ(after.scene_cut, 0);

    Plane wrong(std::size_t{kW + 8} * kH, 40);
    const Plane before = wrong;
    EXPECT_EQ(zanfor_stream_apply(&plan, wrong.data(), kW + 8, kW + 8, kH), 1);
    EXPECT_EQ(zanfor_stream_apply(&plan, nullptr, kW, kW, kH), 1);
    EXPECT_EQ(wrong, before);
    zanfor_stream_free(stream);
}

// What restarts the smoothing: a reset, a change of mode, strength, window
// or size; a change of edges does not.
TEST(StreamContract, RestartsAtResetsAndSettingChanges) {
    constexpr uint32_t kW = 200, kH = 150;
    const Clip clip = dark_pan(kW, kH, 2);
    const Clip other_size = dark_pan(kW + 8, kH, 1);
    const ZanforStreamSettings base = settings_for(1, 6, 5);
    ZanforStream* stream = zanfor_stream_new(&base);
    ZanforFramePlan plan;
    const auto next_cut = [&](const Clip& c) {
        EXPECT_EQ(zanfor_stream_plan(stream, c.frames[0].data(), c.width, c.width, c.height, &plan), 0);
        return plan.scene_cut;
    };
    EXPECT_EQ(next_cut(clip), 1);
    EXPECT_EQ(next_cut(clip), 0);
    zanfor_stream_reset(stream);
    EXPECT_EQ(next_cut(clip), 1);
    ZanforStreamSettings changed = base;
    changed.edges = ZANFOR_EDGES_WHOLE;
    ASSERT_EQ(zanfor_stream_set_settings(stream, &changed), 0);
    EXPECT_EQ(next_cut(clip), 0);
    for (const auto change : {+[](ZanforStreamSettings& s) { s.mode = 2; }, +[](ZanforStreamSettings& s) { s.strength = 9; },
                              +[](ZanforStreamSettings& s) { s.smooth_frames = 7; }}) {
        change(changed);
        ASSERT_EQ(zanfor_stream_set_settings(stream, &changed), 0);
        EXPECT_EQ(next_cut(clip), 1);
        EXPECT_EQ(next_cut(clip), 0);
    }
    EXPECT_EQ(next_cut(other_size), 1);
    zanfor_stream_free(stream);
}

// Plans made in order and applied on several threads at once, in any
// order, give the bytes of one frame at a time.
TEST(StreamContract, PlansApplyOnAnyThread) {
    constexpr uint32_t kW = 360, kH = 200, kFrames = 16;
    Clip clip = dark_pan(kW, kH, kFrames);
    fill_box(clip, 5, 8, 40, 150, 200, 20, 230);
    const ZanforStreamSettings settings = settings_for(1, 8, 9, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE);
    const auto sequential = stream_output(clip, settings);
    ZanforStream* stream = zanfor_stream_new(&settings);
    std::vector<ZanforFramePlan> plans(kFrames);
    for (uint32_t f = 0; f < kFrames; ++f)
        ASSERT_EQ(zanfor_stream_plan(stream, clip.frames[f].data(), kW, kW, kH, &plans[f]), 0);
    zanfor_stream_free(stream);
    std::vector<Plane> parallel = clip.frames;
    std::vector<std::thread> workers;
    for (uint32_t w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            for (uint32_t f = kFrames - 1 - w; f < kFrames; f -= 4)
                zanfor_stream_apply(&plans[f], parallel[f].data(), kW, kW, kH);
        });
    for (auto& t : workers) t.join();
    EXPECT_EQ(parallel, sequential);
}

}  // namespace
}  // namespace zanfor::stream_test
