// SPDX-License-Identifier: BSD-2-Clause
// The picture inside letterbox and pillarbox bars: uniform near-black rows
// at the top and bottom, columns at the left and right, that hold over the
// last frames. The area in use keeps on each side the thinnest bar of those
// frames, so a dark moment at the picture's edge does not eat into it.
#pragma once

#include <array>
#include <cstdint>

namespace zanfor::stream {

struct Bars {
    uint32_t top = 0, bottom = 0, left = 0, right = 0;
};

// Each side's thinner bar.
Bars thinnest(const Bars& a, const Bars& b);

// The bars of one frame.
Bars find_bars(const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height);

struct Area {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Area&, const Area&) = default;
};

class ActiveArea {
public:
    static constexpr uint32_t kHistory = 8;  // frames the bars must hold over

    void restart() { count_ = 0; next_ = 0; }
    // The thinnest bars on each side over the last `frames` frames held
    // (at most kHistory); false for none.
    bool steadiest(Bars& bars, uint32_t frames = kHistory) const;
    // Takes the bars of the next frame and gives the area to judge and
    // enhance: inside the steady bars, or the whole frame when the inside
    // would be smaller than the library accepts.
    Area update(const Bars& bars, uint32_t width, uint32_t height);

    // The area inside these bars, or the whole frame when the inside would
    // be smaller than the library accepts.
    static Area inside(const Bars& bars, uint32_t width, uint32_t height);

private:
    std::array<Bars, kHistory> history_{};
    uint32_t count_ = 0;
    uint32_t next_ = 0;
};

}  // namespace zanfor::stream
