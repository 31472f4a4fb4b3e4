// SPDX-License-Identifier: BSD-2-Clause
#include "active_area.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace zanfor::stream {

namespace {

// A bar's samples are at most this bright and differ by at most this much
// along the bar's row or column: black with a little noise.
constexpr uint8_t kBarBrightest = 32;
constexpr uint8_t kBarSpread = 8;
// Thinner runs at an edge are a frame's border, not bars.
constexpr uint32_t kThinnestBar = 2;

constexpr uint32_t kMinWidth = 176;
constexpr uint32_t kMinHeight = 144;
constexpr uint32_t kMaxWidth = 1920;

bool is_bar_row(const uint8_t* row, uint32_t width) {
    uint8_t lo = 255, hi = 0;
    for (uint32_t x = 0; x < width; ++x) {
        lo = std::min(lo, row[x]);
        hi = std::max(hi, row[x]);
    }
    return hi <= kBarBrightest && hi - lo <= kBarSpread;
}

uint32_t at_least_thinnest(uint32_t bar) { return bar < kThinnestBar ? 0 : bar; }

// The bar columns at one side of rows [top, bottom): a column is a bar when
// its samples are all dark and within the spread. `step` is +1 from the
// left, -1 from the right.
uint32_t side_bar(const uint8_t* base, uint32_t stride, uint32_t width, uint32_t top, uint32_t bottom, int step) {
    const uint32_t most = width / 2;
    uint32_t limit = most;  // no column at or past this one can be a bar
    for (uint32_t y = top; y < bottom && limit > 0; ++y) {
        const uint8_t* row = base + static_cast<std::size_t>(y) * stride;
        for (uint32_t i = 0; i < limit; ++i) {
            const uint32_t x = step > 0 ? i : width - 1 - i;
            if (row[x] > kBarBrightest) {
                limit = i;
                break;
            }
        }
    }
    if (limit == 0) return 0;
    std::array<uint8_t, kMaxWidth / 2> lo, hi;
    std::fill_n(lo.begin(), limit, uint8_t{255});
    std::fill_n(hi.begin(), limit, uint8_t{0});
    for (uint32_t y = top; y < bottom; ++y) {
        const uint8_t* row = base + static_cast<std::size_t>(y) * stride;
        for (uint32_t i = 0; i < limit; ++i) {
            const uint8_t p = row[step > 0 ? i : width - 1 - i];
            lo[i] = std::min(lo[i], p);
            hi[i] = std::max(hi[i], p);
        }
    }
    uint32_t bar = 0;
    while (bar < limit && hi[bar] - lo[bar] <= kBarSpread) ++bar;
    return bar;
}

}  // namespace

Bars thinnest(const Bars& a, const Bars& b) {
    return Bars{std::min(a.top, b.top), std::min(a.bottom, b.bottom), std::min(a.left, b.left),
                std::min(a.right, b.right)};
}

Bars find_bars(const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height) {
    Bars bars;
    const auto row = [&](uint32_t y) { return base + static_cast<std::size_t>(y) * stride; };
    while (bars.top < height / 2 && is_bar_row(row(bars.top), width)) ++bars.top;
    while (bars.bottom < height / 2 && is_bar_row(row(height - 1 - bars.bottom), width)) ++bars.bottom;
    bars.top = at_least_thinnest(bars.top);
    bars.bottom = at_least_thinnest(bars.bottom);
    const uint32_t inside_top = bars.top, inside_bottom = height - bars.bottom;
    bars.left = at_least_thinnest(side_bar(base, stride, width, inside_top, inside_bottom, +1));
    bars.right = at_least_thinnest(side_bar(base, stride, width, inside_top, inside_bottom, -1));
    return bars;
}

bool ActiveArea::steadiest(Bars& bars, uint32_t frames) const {
    const uint32_t held = std::min(frames, count_);
    if (held == 0) return false;
    bars = history_[(next_ + kHistory - 1) % kHistory];
    for (uint32_t i = 2; i <= held; ++i) bars = thinnest(bars, history_[(next_ + kHistory - i) % kHistory]);
    return true;
}

Area ActiveArea::inside(const Bars& bars, uint32_t width, uint32_t height) {
    const Area area{bars.left, bars.top, width - bars.left - bars.right, height - bars.top - bars.bottom};
    if (area.width < kMinWidth || area.height < kMinHeight) return Area{0, 0, width, height};
    return area;
}

Area ActiveArea::update(const Bars& bars, uint32_t width, uint32_t height) {
    history_[next_] = bars;
    next_ = (next_ + 1) % kHistory;
    count_ = std::min(count_ + 1, kHistory);
    Bars steady;
    steadiest(steady);
    return inside(steady, width, height);
}

}  // namespace zanfor::stream
