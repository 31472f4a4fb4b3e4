// SPDX-License-Identifier: BSD-2-Clause
#include "param_window.h"

#include <algorithm>
#include <cstdlib>

namespace zanfor::stream {

namespace {

// Ordered by the level (threshold or black level), then by the gain, so
// that the result is one frame's own pair: a threshold and a gain taken
// from different frames could make a curve no frame would get.
bool before(const ZanforModeParams& a, const ZanforModeParams& b) {
    return a.threshold_or_black != b.threshold_or_black ? a.threshold_or_black < b.threshold_or_black : a.gain < b.gain;
}

// How a mode tells a trend, what its centred window is while one lasts
// (passes of a running median of 3; 0: the window as without one) and its
// causal span then.
struct TrendRule {
    bool also_picture;  // the picture's brightness as well as the mode's own level
    uint32_t centred_passes;
    uint32_t causal_span;
};
constexpr std::array<TrendRule, 2> kTrendRules{{
    // Mode 1: the threshold moves with a fade, and the centred median is the frame itself.
    {false, 0, ParamWindow::kTrendSpan},
    // Mode 2: the black level does not; a running median of 3.
    {true, ParamWindow::kMostPasses, 3},
}};

// A centred trend is bridged over a pause of up to this many frames on
// either side: a fade whose brightness holds for a frame or two.
constexpr uint32_t kTrendBridge = 2;

const TrendRule& trend_rule(uint32_t mode) { return kTrendRules[mode == 2 ? 1 : 0]; }

constexpr uint32_t kThird = ParamWindow::kTrendFrames / 3;

int32_t sign(int32_t v) { return (v > 0) - (v < 0); }

// The medians of three consecutive thirds start a trend when they move the
// same way by steps within 3 : 1 of each other: a step (a subtitle, a box)
// moves one third against the other two and starts none, nor does the
// noise of a still scene.
int32_t starts_trend(int32_t first, int32_t middle, int32_t last) {
    const int32_t early = middle - first, late = last - middle;
    if (early == 0 || late == 0 || sign(early) != sign(late)) return 0;
    const int32_t small = std::min(std::abs(early), std::abs(late)), large = std::max(std::abs(early), std::abs(late));
    return large <= 3 * small + 1 ? sign(late) : 0;
}

}  // namespace

void ParamWindow::restart(uint32_t frames, uint32_t mode) {
    capacity_ = std::clamp<uint32_t>(frames, 1, kMaxFrames);
    count_ = 0;
    next_ = 0;
    mode_ = mode;
    span_ = 0;
    trend_ = 0;
}

void ParamWindow::push(ZanforModeParams params, int32_t brightness) {
    entries_[next_] = params;
    brightness_[next_] = brightness;
    next_ = (next_ + 1) % capacity_;
    count_ = std::min(count_ + 1, capacity_);
}

ZanforModeParams ParamWindow::median(uint32_t newest_age, uint32_t count) const {
    std::array<ZanforModeParams, kMaxFrames> sorted;
    for (uint32_t i = 0; i < count; ++i) sorted[i] = at(newest_age + i);
    // The lower median, so that an even count never ends on the later half.
    const uint32_t middle = (count - 1) / 2;
    std::nth_element(sorted.begin(), sorted.begin() + middle, sorted.begin() + count, before);
    return sorted[middle];
}

int32_t ParamWindow::trend_level(uint32_t age, bool picture) const {
    const uint32_t at_slot = slot(age);
    return picture ? brightness_[at_slot] : static_cast<int32_t>(entries_[at_slot].threshold_or_black);
}

int32_t ParamWindow::median_level(uint32_t newest_age, uint32_t count, bool picture) const {
    std::array<int32_t, kThird> levels;
    for (uint32_t i = 0; i < count; ++i) levels[i] = trend_level(newest_age + i, picture);
    std::nth_element(levels.begin(), levels.begin() + (count - 1) / 2, levels.begin() + count);
    return levels[(count - 1) / 2];
}

ZanforModeParams ParamWindow::centred(uint32_t age, uint32_t half) const {
    const uint32_t passes = trend_rule(mode_).centred_passes;
    if (passes > 0 && passes < half && in_trend(age)) return repeated_median(age, passes);
    const uint32_t side = std::min({half, age, count_ - 1 - age});
    return median(age - side, 2 * side + 1);
}

// The medians of the oldest, middle and newest thirds of the last
// kTrendFrames frames start a trend (starts_trend), which lasts while the
// newest third moves on the trend's way, or holds while the middle one
// does; in any of the levels the mode tells trends from.
int32_t ParamWindow::trend() const {
    if (count_ < kTrendFrames) return 0;
    int32_t started = 0;
    for (const bool picture : {false, true}) {
        if (picture && !trend_rule(mode_).also_picture) break;
        const int32_t first = median_level(2 * kThird, kThird, picture),
                      middle = median_level(kThird, kThird, picture), last = median_level(0, kThird, picture);
        const int32_t early = middle - first, late = last - middle;
        if (trend_ != 0 && (sign(late) == trend_ || (late == 0 && sign(early) == trend_))) return trend_;
        if (started == 0) started = starts_trend(first, middle, last);
    }
    return started;
}

// The kTrendFrames frames centred on the entry of this age, where all are held.
int32_t ParamWindow::trend_around(uint32_t age) const {
    constexpr uint32_t kSide = kTrendFrames / 2;
    if (age < kSide || age + kSide >= count_) return 0;
    for (const bool picture : {false, true}) {
        if (picture && !trend_rule(mode_).also_picture) break;
        const int32_t way = starts_trend(median_level(age + kSide - kThird + 1, kThird, picture),
                                         median_level(age - 1, kThird, picture), median_level(age - kSide, kThird, picture));
        if (way != 0) return way;
    }
    return 0;
}

bool ParamWindow::in_trend(uint32_t age) const {
    if (trend_around(age) != 0) return true;
    // A pause in a trend: trending the same way on both sides within the
    // bridge, or on one side where the scene's frames end on the other
    // before a trend can be told there.
    constexpr int32_t kUnknown = 2;
    constexpr uint32_t kSide = kTrendFrames / 2;
    const auto nearest = [&](bool newer) {
        for (uint32_t d = 1; d <= kTrendBridge; ++d) {
            if (newer ? age < d + kSide : age + d + kSide >= count_) return kUnknown;
            const int32_t way = trend_around(newer ? age - d : age + d);
            if (way != 0) return way;
        }
        return 0;
    };
    const int32_t newer = nearest(true), older = nearest(false);
    if (newer == 0 || older == 0 || (newer == kUnknown && older == kUnknown)) return false;
    return newer == older || newer == kUnknown || older == kUnknown;
}

// The ends are kept at each pass, so a scene's first and last frames stay
// their own, as in the centred window.
ZanforModeParams ParamWindow::repeated_median(uint32_t age, uint32_t passes) const {
    const uint32_t side = std::min({passes, age, count_ - 1 - age});
    const uint32_t count = 2 * side + 1;
    std::array<ZanforModeParams, 2 * kMostPasses + 1> run;
    for (uint32_t i = 0; i < count; ++i) run[i] = at(age + side - i);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        auto next = run;
        for (uint32_t i = 1; i + 1 < count; ++i) {
            std::array<ZanforModeParams, 3> three{run[i - 1], run[i], run[i + 1]};
            std::sort(three.begin(), three.end(), before);
            next[i] = three[1];
        }
        run = next;
    }
    return run[side];
}

ZanforModeParams ParamWindow::follow() {
    trend_ = trend();
    span_ = trend_ != 0 ? std::min(trend_rule(mode_).causal_span, count_) : std::min(span_ + 1, count_);
    return median(0, span_);
}

}  // namespace zanfor::stream
