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

}  // namespace

void ParamWindow::restart(uint32_t frames) {
    capacity_ = std::clamp<uint32_t>(frames, 1, kMaxFrames);
    count_ = 0;
    next_ = 0;
    span_ = 0;
    trend_ = 0;
}

void ParamWindow::push(ZanforModeParams params) {
    entries_[next_] = params;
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

ZanforModeParams ParamWindow::centred(uint32_t age, uint32_t half) const {
    const uint32_t side = std::min({half, age, count_ - 1 - age});
    return median(age - side, 2 * side + 1);
}

// The medians of the oldest, middle and newest thirds of the last
// kTrendFrames frames. A trend starts where they move the same way by
// steps within 3 : 1 of each other: a step (a subtitle, a box) moves one
// third against the other two and starts none, nor does the noise of a
// still scene. It lasts while the newest third moves on the trend's way,
// or holds while the middle one does.
int32_t ParamWindow::trend() const {
    constexpr uint32_t kThird = kTrendFrames / 3;
    if (count_ < kTrendFrames) return 0;
    const auto level = [&](uint32_t third) {
        return static_cast<int32_t>(median((2 - third) * kThird, kThird).threshold_or_black);
    };
    const auto sign = [](int32_t v) { return (v > 0) - (v < 0); };
    const int32_t first = level(0), middle = level(1), last = level(2);
    const int32_t early = middle - first, late = last - middle;
    if (trend_ != 0 && (sign(late) == trend_ || (late == 0 && sign(early) == trend_))) return trend_;
    if (early == 0 || late == 0 || sign(early) != sign(late)) return 0;
    const int32_t small = std::min(std::abs(early), std::abs(late)), large = std::max(std::abs(early), std::abs(late));
    return large <= 3 * small + 1 ? sign(late) : 0;
}

ZanforModeParams ParamWindow::follow() {
    trend_ = trend();
    span_ = trend_ != 0 ? std::min(kTrendSpan, count_) : std::min(span_ + 1, count_);
    return median(0, span_);
}

}  // namespace zanfor::stream
