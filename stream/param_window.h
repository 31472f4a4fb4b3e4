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

    // Keeps the last `frames` entries (1 to kMaxFrames).
    void restart(uint32_t frames);
    void push(ZanforModeParams params);
    uint32_t size() const { return count_; }
    // The entry pushed `age` pushes ago (0: the last); age < size().
    ZanforModeParams at(uint32_t age) const { return entries_[(next_ + capacity_ - 1 - age) % capacity_]; }
    ZanforModeParams newest() const { return at(0); }
    // The lower median, ordered by level then gain, of the `count` entries
    // of ages newest_age to newest_age + count - 1 (all held).
    ZanforModeParams median(uint32_t newest_age, uint32_t count) const;
    // The frame of age `age` between as many frames on each side as are
    // held, at most `half`.
    ZanforModeParams centred(uint32_t age, uint32_t half) const;
    // The causal value for the entry pushed last; call once after each push.
    ZanforModeParams follow();

private:
    // The way the levels move: +1, -1, or 0 for no trend.
    int32_t trend() const;

    std::array<ZanforModeParams, kMaxFrames> entries_{};
    uint32_t capacity_ = 1;
    uint32_t count_ = 0;
    uint32_t next_ = 0;
    uint32_t span_ = 0;    // the causal span in use
    int32_t trend_ = 0;    // the trend it follows
};

}  // namespace zanfor::stream
