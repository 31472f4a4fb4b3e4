// SPDX-License-Identifier: BSD-2-Clause
// Smoothing without lag: centred windows with a look-ahead, the causal
// window's trend following without one, and the look-ahead's queue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "clips.h"

namespace zanfor::stream_test {
namespace {

constexpr uint32_t kW = 360, kH = 240;

// A fade-in (frames 0-29), a hold (30-44) and a fade-out (45-74), from
// and to a fifth of the picture's levels: darker frames have no dark
// samples for mode 2 and take its largest black level, a jump no window
// follows.
Clip fades() {
    Clip clip = dark_pan(kW, kH, 75, 1);
    scale_frames(clip, 0, 29, 20, 100, 29);
    scale_frames(clip, 45, 74, 100, 20, 29);
    return clip;
}

ZanforStreamSettings smoothed(uint32_t mode, uint32_t smooth, ZanforLookahead lookahead) {
    return settings_for(mode, 10, smooth, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_LIBRARY, lookahead);
}

// How far the nearest frame at most `most` away whose own level is the
// applied one (earlier frames only when `earlier`); most + 1 when none is.
uint32_t lag(const std::vector<ZanforFramePlan>& plans, uint32_t frame, uint32_t most, bool earlier) {
    const uint32_t applied = plans[frame].applied.threshold_or_black;
    for (uint32_t away = 0; away <= most; ++away) {
        if (away <= frame && plans[frame - away].raw.threshold_or_black == applied) return away;
        if (!earlier && frame + away < plans.size() && plans[frame + away].raw.threshold_or_black == applied)
            return away;
    }
    return most + 1;
}

// Frames whose levels the fades change (frame 45 is still the hold's).
bool in_fade(uint32_t f) { return f <= 29 || f > 45; }

// With a look-ahead the window is centred: on every frame of both fades
// the applied level is that of the frame or a neighbour, and the output is
// within a level of the per-frame output. Without one, the trend is
// followed within 4 frames, where a plain median of 25 would trail by 12.
TEST(Lookahead, FadesAreFollowedWithoutLag) {
    const Clip clip = fades();
    for (const uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        std::vector<ZanforFramePlan> centred, causal;
        const auto out = stream_output(clip, smoothed(mode, 25, ZANFOR_LOOKAHEAD_ON), &centred);
        const auto single = stream_output(clip, smoothed(mode, 0, ZANFOR_LOOKAHEAD_OFF));
        stream_output(clip, smoothed(mode, 25, ZANFOR_LOOKAHEAD_OFF), &causal);
        uint32_t causal_worst = 0;
        for (uint32_t f = 0; f < clip.frames.size(); ++f) {
            if (!in_fade(f)) continue;
            EXPECT_LE(lag(centred, f, 1, false), 1u) << "frame " << f;
            EXPECT_LE(std::fabs(mean_of(out[f]) - mean_of(single[f])), 1.0) << "frame " << f;
            causal_worst = std::max(causal_worst, lag(causal, f, 12, true));
        }
        EXPECT_LE(causal_worst, 4u);
    }
}

// A cut in the middle of a fade ends the window on both sides: the frames
// before it get the plans of the clip that ends there, the frames from it
// the plans of the clip that starts there.
TEST(Lookahead, ACutInAFadeEndsTheWindowOnBothSides) {
    constexpr uint32_t kCut = 20, kFrames = 40;
    // From a brighter picture to a darker one, so the levels do not go on
    // the same way across the cut.
    Clip clip = dark_pan(kW, kH, kFrames, 2);
    const Clip second = dark_pan(kW, kH, kFrames, 0);
    for (uint32_t f = kCut; f < kFrames; ++f) clip.frames[f] = second.frames[f];
    scale_frames(clip, 0, kFrames - 1, 40, 100, kFrames - 1);
    Clip before = clip;
    before.frames.resize(kCut);
    for (const uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        std::vector<ZanforFramePlan> whole, head, tail;
        const auto settings = smoothed(mode, 25, ZANFOR_LOOKAHEAD_ON);
        stream_output(clip, settings, &whole);
        stream_output(before, settings, &head);
        stream_output(clip, settings, &tail, kCut);
        for (uint32_t f = 0; f < kFrames; ++f) {
            const ZanforFramePlan& alone = f < kCut ? head[f] : tail[f - kCut];
            EXPECT_EQ(whole[f].applied.threshold_or_black, alone.applied.threshold_or_black) << "frame " << f;
            EXPECT_EQ(whole[f].applied.gain, alone.applied.gain) << "frame " << f;
            EXPECT_EQ(whole[f].scene_cut, f == 0 || f == kCut ? 1 : 0) << "frame " << f;
        }
    }
}

// A flash (two frames far brighter) is taken for a cut; when the picture
// comes back, the scene's window goes on, so the frames after the flash
// get the parameters they would have had without it, within a level.
TEST(Lookahead, AFlashDoesNotEndTheCentredWindow) {
    constexpr uint32_t kFrames = 40, kFlash = 15;
    Clip plain = dark_pan(kW, kH, kFrames);
    for (uint32_t f = 0; f < kFrames; ++f)
        for (uint8_t& s : plain.frames[f]) s = static_cast<uint8_t>(s + f / 2);
    Clip flash = plain;
    for (uint32_t f = kFlash; f <= kFlash + 1; ++f)
        for (uint8_t& s : flash.frames[f]) s = static_cast<uint8_t>(std::min(255, s + 90));
    for (const uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        std::vector<ZanforFramePlan> with, without;
        stream_output(flash, smoothed(mode, 25, ZANFOR_LOOKAHEAD_ON), &with);
        stream_output(plain, smoothed(mode, 25, ZANFOR_LOOKAHEAD_ON), &without);
        for (uint32_t f = 1; f < kFrames; ++f) EXPECT_EQ(with[f].scene_cut, f == kFlash ? 1 : 0) << "frame " << f;
        for (uint32_t f = kFlash + 2; f < kFrames; ++f) {
            const int a = static_cast<int>(with[f].applied.threshold_or_black);
            const int b = static_cast<int>(without[f].applied.threshold_or_black);
            EXPECT_LE(std::abs(a - b), 1) << "frame " << f;
        }
    }
}

struct Queue {
    ZanforStream* stream;
    Clip clip = dark_pan(kW, kH, 130);
    explicit Queue(const ZanforStreamSettings& settings) : stream(zanfor_stream_new(&settings)) {}
    ~Queue() { zanfor_stream_free(stream); }
    int push(uint32_t f) {
        const ZanforPlane plane = zanfor_plane_8bit(clip.frames[f].data(), kW, kW, kH);
        return zanfor_stream_push(stream, &plane);
    }
    std::vector<ZanforFramePlan> pop_all() {
        std::vector<ZanforFramePlan> plans;
        ZanforFramePlan plan;
        while (zanfor_stream_pop(stream, &plan) == 0) plans.push_back(plan);
        return plans;
    }
};

// Plans come out in order, smooth_frames / 2 frames late, all of them at
// the end; push and pop in one is refused with a look-ahead.
TEST(Lookahead, PlansComeOutInOrderHalfAWindowLate) {
    Queue q(smoothed(1, 25, ZANFOR_LOOKAHEAD_ON));
    ASSERT_EQ(zanfor_stream_delay(q.stream), 12u);
    std::vector<ZanforFramePlan> plans;
    for (uint32_t f = 0; f < 30; ++f) {
        ASSERT_EQ(q.push(f), 0);
        const auto ready = q.pop_all();
        EXPECT_EQ(ready.size(), f < 12 ? 0u : 1u) << "frame " << f;
        plans.insert(plans.end(), ready.begin(), ready.end());
    }
    zanfor_stream_finish(q.stream);
    const auto rest = q.pop_all();
    EXPECT_EQ(rest.size(), 12u);
    plans.insert(plans.end(), rest.begin(), rest.end());
    for (uint32_t f = 0; f < plans.size(); ++f) EXPECT_EQ(plans[f].frame, f);
    ZanforFramePlan plan;
    EXPECT_EQ(zanfor_stream_plan(q.stream, q.clip.frames[0].data(), kW, kW, kH, &plan), 1);
}

// New settings: the frames pushed before keep the old ones and come out at
// once; the next frame starts a scene. A reset drops the plans pending.
TEST(Lookahead, SettingsChangesAndResetsWithPlansPending) {
    Queue q(smoothed(1, 25, ZANFOR_LOOKAHEAD_ON));
    for (uint32_t f = 0; f < 5; ++f) ASSERT_EQ(q.push(f), 0);
    const ZanforStreamSettings mode2 = smoothed(2, 9, ZANFOR_LOOKAHEAD_ON);
    ASSERT_EQ(zanfor_stream_set_settings(q.stream, &mode2), 0);
    const auto before = q.pop_all();
    ASSERT_EQ(before.size(), 5u);
    for (const ZanforFramePlan& p : before) EXPECT_EQ(p.mode, 1u);
    for (uint32_t f = 5; f < 10; ++f) ASSERT_EQ(q.push(f), 0);
    const auto after = q.pop_all();
    ASSERT_EQ(after.size(), 1u);  // frame 5, with 4 later frames of its scene
    EXPECT_EQ(after[0].mode, 2u);
    EXPECT_EQ(after[0].scene_cut, 1);
    zanfor_stream_reset(q.stream);
    EXPECT_TRUE(q.pop_all().empty());
    ASSERT_EQ(q.push(10), 0);
    zanfor_stream_finish(q.stream);
    const auto fresh = q.pop_all();
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].scene_cut, 1);
    EXPECT_EQ(fresh[0].split_point, 1);
}

// A host that never pops is refused once the queue holds as many plans as
// the longest look-ahead can wait for, and the stream is left as it was.
TEST(Lookahead, APushIsRefusedWhileTheQueueIsFull) {
    Queue q(smoothed(2, ZANFOR_STREAM_MAX_SMOOTH, ZANFOR_LOOKAHEAD_ON));
    const ZanforStreamSettings off = smoothed(2, 0, ZANFOR_LOOKAHEAD_OFF);
    for (uint32_t f = 0; f < 126; ++f) ASSERT_EQ(q.push(f), 0) << "frame " << f;
    ASSERT_EQ(zanfor_stream_set_settings(q.stream, &off), 0);  // all ready, none popped
    EXPECT_EQ(q.push(126), 1);
    EXPECT_EQ(q.pop_all().size(), 126u);
    EXPECT_EQ(q.push(126), 0);
}

}  // namespace
}  // namespace zanfor::stream_test
