// SPDX-License-Identifier: BSD-2-Clause
// The per-frame parameters of the last frames of a scene, and the robust
// values the stream applies: always one frame's own parameters, the median
// frame's of a span of the window. A median ignores any event that lasts
// fewer than half its span, where a mean would move with it.
//
// Two spans. Centred (look-ahead): the frames on both sides of a frame,
// as many on each side, so on a steady trend (a fade) the median frame is
// the frame itself and nothing lags. Causal (live): the last frames only;
// the span is the whole window while the scene is steady and shrinks to
// kTrendSpan frames while the levels follow a trend, so a fade is
// followed within (kTrendSpan - 1) / 2 frames; it then grows back one frame
// a frame, so that the applied frame never steps back in time. A trend
// starts only where the levels move one way by steps of a like size, which
// a step (a subtitle, a box) never does, and lasts while they keep moving
// that way, so that a fade that speeds up or pauses for a frame or two is
// followed throughout.
//
// Which levels tell a trend depends on the mode. Mode 1's threshold is
// taken from the frame's brightness and moves with a fade. Mode 2's black
// level is a low percentile of the samples above the black floor (19):
// through a fade from or to black it stays within a few levels of the
// floor and steps by two or three levels for a few frames where the
// darkest samples cross it, a step no long median follows. So mode 2 tells
// a trend from the picture's brightness (the sum of its blocks' median
// change) as well as from its level, and while one lasts it takes a
// running median of 3: centred, repeated twice over the frame and two on
// each side, which keeps a trend's frames and a step where they are and
// drops a single frame's change and a one-level dither from frame to
// frame; causal, over the frame and the two before it.
#pragma once

#include <array>
#include <cstdint>

#include "zanfor_stream.h"

namespace zanfor::stream {

class ParamWindow {
public:
    // Room for a centred window of ZANFOR_STREAM_MAX_SMOOTH / 2 frames on each side.
    static constexpr uint32_t kMaxFrames = ZANFOR_STREAM_MAX_SMOOTH / 2 * 2 + 1;
    // The causal span while a trend lasts, and the newest frames a trend is told from.
    static constexpr uint32_t kTrendSpan = 7;
    static constexpr uint32_t kTrendFrames = 9;
    // The most passes of a centred running median of 3.
    static constexpr uint32_t kMostPasses = 2;

    // Keeps the last `frames` entries (1 to kMaxFrames) of a stream in `mode`.
    void restart(uint32_t frames, uint32_t mode);
    // A frame's parameters and the picture's brightness (in levels).
    void push(ZanforModeParams params, int32_t brightness);
    uint32_t size() const { return count_; }
    // The entry pushed `age` pushes ago (0: the last); age < size().
    ZanforModeParams at(uint32_t age) const { return entries_[slot(age)]; }
    ZanforModeParams newest() const { return at(0); }
    int32_t newest_brightness() const { return brightness_[slot(0)]; }
    // The lower median, ordered by level then gain, of the `count` entries
    // of ages newest_age to newest_age + count - 1 (all held).
    ZanforModeParams median(uint32_t newest_age, uint32_t count) const;
    // The frame of age `age` between as many frames on each side as are
    // held, at most `half` (fewer while the mode's trend rule narrows it).
    ZanforModeParams centred(uint32_t age, uint32_t half) const;
    // The causal value for the entry pushed last; call once after each push.
    ZanforModeParams follow();

private:
    uint32_t slot(uint32_t age) const { return (next_ + capacity_ - 1 - age) % capacity_; }
    // A level a trend is told from, for the entry of this age: the mode's
    // own, or the picture's brightness.
    int32_t trend_level(uint32_t age, bool picture) const;
    // The median of `count` such levels from newest_age on.
    int32_t median_level(uint32_t newest_age, uint32_t count, bool picture) const;
    // The way the levels move: +1, -1, or 0 for no trend; causal, from the
    // newest frames, and centred, from the frames around one of this age.
    int32_t trend() const;
    int32_t trend_around(uint32_t age) const;
    // Whether the entry of this age lies in a centred trend, or in a pause
    // of one.
    bool in_trend(uint32_t age) const;
    // Medians of 3 over the entries around this age, `passes` times.
    ZanforModeParams repeated_median(uint32_t age, uint32_t passes) const;

    std::array<ZanforModeParams, kMaxFrames> entries_{};
    std::array<int32_t, kMaxFrames> brightness_{};
    uint32_t capacity_ = 1;
    uint32_t count_ = 0;
    uint32_t next_ = 0;
    uint32_t mode_ = 1;
    uint32_t span_ = 0;    // the causal span in use
    int32_t trend_ = 0;    // the trend it follows
};

}  // namespace zanfor::stream
