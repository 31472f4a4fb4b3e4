// SPDX-License-Identifier: BSD-2-Clause
#include "split_watch.h"

namespace zanfor::stream {

namespace {

// Equal sides pass; a single thinner side fails, because the older bars would still set the
// minimum there.
bool nowhere_thinner(const Bars& a, const Bars& b) {
    return a.top >= b.top && a.bottom >= b.bottom && a.left >= b.left && a.right >= b.right;
}

}  // namespace

void FreshAreaWatch::start(bool had_before, const Bars& before, const Bars& bars, const Area& area, uint32_t width,
                           uint32_t height) {
    before_ = before;
    since_ = bars;
    seen_ = 1;
    // Without earlier history the answer is known at once, and judge leaves it as it is.
    verdict_ = had_before ? Verdict::kOpen : Verdict::kSame;
    judge(area, width, height);
}

void FreshAreaWatch::next(const Bars& bars, const Area& area, uint32_t width, uint32_t height) {
    if (verdict_ != Verdict::kOpen) return;
    // The minimum must take in this frame's bars before judge compares areas.
    since_ = thinnest(since_, bars);
    ++seen_;
    judge(area, width, height);
}

void FreshAreaWatch::judge(const Area& area, uint32_t width, uint32_t height) {
    if (verdict_ != Verdict::kOpen) return;
    // Tested first, so a differing area wins even on the frame that fills the history.
    if (!(ActiveArea::inside(since_, width, height) == area)) {
        verdict_ = Verdict::kDifferent;
    } else if (seen_ >= ActiveArea::kHistory || nowhere_thinner(before_, since_)) {
        verdict_ = Verdict::kSame;
    }
}

}  // namespace zanfor::stream
