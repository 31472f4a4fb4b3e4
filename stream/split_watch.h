// SPDX-License-Identifier: BSD-2-Clause
// Whether a run started fresh at a frame would find the same active areas
// as the whole run from that frame on. The whole run's area keeps the
// thinnest bars of the last ActiveArea::kHistory frames, some of them from
// before the frame; a fresh run has only the frames from it on. They agree
// once the history holds none from before, or as soon as the bars from
// before are nowhere thinner than the thinnest since (the thinnest since
// can only get thinner), and disagree on the first frame whose area differs.
#pragma once

#include <cstdint>

#include "active_area.h"

namespace zanfor::stream {

class FreshAreaWatch {
public:
    enum class Verdict : uint8_t { kSame, kDifferent, kOpen };

    // At the frame: the history before it (none: `had_before` false), its
    // bars and the area the whole run found.
    void start(bool had_before, const Bars& before, const Bars& bars, const Area& area, uint32_t width,
               uint32_t height);
    // At each later frame while open.
    void next(const Bars& bars, const Area& area, uint32_t width, uint32_t height);
    Verdict verdict() const { return verdict_; }
    // The stream ended, or its bar history restarts: nothing before can matter any more.
    void settle() {
        if (verdict_ == Verdict::kOpen) verdict_ = Verdict::kSame;
    }

private:
    void judge(const Area& area, uint32_t width, uint32_t height);

    Verdict verdict_ = Verdict::kSame;
    Bars before_{}, since_{};
    uint32_t seen_ = 0;
};

}  // namespace zanfor::stream
