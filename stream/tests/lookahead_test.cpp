// SPDX-License-Identifier: BSD-2-Clause
// Smoothing without lag: centred windows with a look-ahead, the causal
// window's trend following without one, and the look-ahead's queue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "clips.h"
#include "flash_scene.h"

namespace zanfor::stream_test {
namespace {

constexpr uint32_t kW = 360, kH = 240;

struct FadeClip {
    const char* name;
    uint32_t pattern, from;
    uint8_t black;
    uint8_t shadow;  // the level of a shadow over a quarter of the picture; 0: none
    bool pause;      // the fade-in holds for two frames halfway
    std::vector<uint32_t> modes;
};

// A fade-in (frames 0-29), a hold (30-44) and a fade-out (45-74).
Clip fades(const FadeClip& fade) {
    Clip clip = dark_pan(kW, kH, 75, fade.pattern);
    if (fade.shadow != 0) fill_box(clip, 0, 74, 0, 0, kW / 2, kH / 2, fade.shadow);
    if (fade.pause) {
        const uint32_t half = (fade.from + 100) / 2;
        scale_frames(clip, 0, 14, fade.from, half, 14, fade.black);
        scale_frames(clip, 15, 16, half, half, 1, fade.black);
        scale_frames(clip, 17, 29, half, 100, 12, fade.black);
    } else {
        scale_frames(clip, 0, 29, fade.from, 100, 29, fade.black);
    }
    scale_frames(clip, 45, 74, 100, fade.from, 29, fade.black);
    return clip;
}

const FadeClip kFadeClips[] = {
    // Darker frames have no dark samples for mode 2 and take its largest
    // black level, a jump no window follows.
    {"from and to a fifth of the levels", 1, 20, 0, 0, false, {1, 2}},
    // From and to video black (16), as video editors fade, with a shadow
    // of 21: the shadow crosses mode 2's black floor (19) in the middle of
    // each fade, and the black level drops from 24 to 19 there on the way
    // in (and jumps back on the way out), a step inside the fade that the
    // window must follow as it follows the fade (mode 1's threshold
    // follows the brightness and has no such step).
    {"from and to video black, a shadow near the floor", 0, 0, 16, 21, false, {2}},
    // The same with a fade-in that holds for two frames halfway.
    {"the same, the fade-in pausing", 0, 0, 16, 21, true, {2}},
};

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
    for (const FadeClip& fade : kFadeClips) {
        const Clip clip = fades(fade);
        for (const uint32_t mode : fade.modes) {
            SCOPED_TRACE(testing::Message() << fade.name << ", mode " << mode);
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
}

// A patch of 19s over a tenth of the picture pulls mode 2's black level to
// the floor (2 levels or more below the frames around it). While the
// window narrows in a fade it still drops one frame of it, and with
// look-ahead a patch on every other frame too (a median of 3 taken once
// would turn that round: frame 13 between two patched frames); in the hold,
// where the window does not narrow (and the causal window has grown back
// since the fade), three frames. Either way no applied black level moves
// by more than the level that a median of the frames left may take.
TEST(Lookahead, AFlickerIsNotFollowed) {
    struct Flicker {
        uint32_t first, frames, every;
        bool causal_too;
    };
    const Clip plain = fades(kFadeClips[1]);
    for (const Flicker flicker : {Flicker{12, 1, 1, true}, Flicker{12, 2, 2, false}, Flicker{40, 3, 1, true}}) {
        Clip clip = plain;
        const uint32_t last = flicker.first + (flicker.frames - 1) * flicker.every;
        for (uint32_t f = flicker.first; f <= last; f += flicker.every)
            fill_box(clip, f, f, kW / 2, kH / 2, kW / 4, kH / 3, 19);
        for (const ZanforLookahead lookahead : {ZANFOR_LOOKAHEAD_ON, ZANFOR_LOOKAHEAD_OFF}) {
            if (lookahead == ZANFOR_LOOKAHEAD_OFF && !flicker.causal_too) continue;
            SCOPED_TRACE(testing::Message() << "frames " << flicker.first << "-" << last << " every "
                                            << flicker.every << ", look-ahead " << lookahead);
            std::vector<ZanforFramePlan> with, without;
            stream_output(clip, smoothed(2, 25, lookahead), &with);
            stream_output(plain, smoothed(2, 25, lookahead), &without);
            ASSERT_GE(without[flicker.first].raw.threshold_or_black, with[flicker.first].raw.threshold_or_black + 2);
            for (uint32_t f = flicker.first - 4; f <= last + 4; ++f) {
                const int a = static_cast<int>(with[f].applied.threshold_or_black);
                const int b = static_cast<int>(without[f].applied.threshold_or_black);
                EXPECT_LE(std::abs(a - b), 1) << "frame " << f;
            }
        }
    }
}

// A bright band over an eighth of the picture on frames 10-19 of a clip
// that darkens slowly: its end, with the darkening after it, could pass for
// a fade in the picture's median block, but the blocks' median change moves
// with neither its start nor its end, so mode 2's window stays whole and
// the box moves the applied black level as little as without the trend.
TEST(Lookahead, ABoxEndingInADarkeningClipIsNoTrend) {
    constexpr uint32_t kFrames = 40;
    Clip plain = dark_pan(kW, kH, kFrames);
    scale_frames(plain, 0, kFrames - 1, 100, 70, kFrames - 1);
    Clip boxed = plain;
    fill_box(boxed, 10, 19, 0, 100, kW, 30, 235);
    for (const ZanforLookahead lookahead : {ZANFOR_LOOKAHEAD_ON, ZANFOR_LOOKAHEAD_OFF}) {
        SCOPED_TRACE(testing::Message() << "look-ahead " << lookahead);
        std::vector<ZanforFramePlan> with, without;
        stream_output(boxed, smoothed(2, 25, lookahead), &with);
        stream_output(plain, smoothed(2, 25, lookahead), &without);
        for (uint32_t f = 0; f < kFrames; ++f) {
            const int a = static_cast<int>(with[f].applied.threshold_or_black);
            const int b = static_cast<int>(without[f].applied.threshold_or_black);
            EXPECT_LE(std::abs(a - b), 1) << "frame " << f;
        }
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

// With the centred window too (flash_scene.h).
TEST(Lookahead, AFlashDoesNotEndTheCentredWindow) { expect_a_flash_keeps_the_scene(ZANFOR_LOOKAHEAD_ON); }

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
