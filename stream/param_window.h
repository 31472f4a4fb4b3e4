// SPDX-License-Identifier: BSD-2-Clause
// The per-frame parameters of the last frames of a scene, and the robust
// value the stream applies: the median frame's parameters over the window.
// A median ignores any event that lasts fewer than half the window's
// frames, where a mean would move with it; a lasting change is followed
// once it fills half the window.
#pragma once

#include <array>
#include <cstdint>

#include "zanfor_stream.h"

namespace zanfor::stream {

class ParamWindow {
public:
    // Keeps the last `frames` entries (1 to ZANFOR_STREAM_MAX_SMOOTH).
    void restart(uint32_t frames);
    void push(ZanforModeParams params);
    uint32_t size() const { return count_; }
    // The entry pushed last; at least one held.
    ZanforModeParams newest() const { return entries_[(next_ + capacity_ - 1) % capacity_]; }
    // The parameters of the lower median entry, ordered by level; at least one held.
    ZanforModeParams median() const;

private:
    std::array<ZanforModeParams, ZANFOR_STREAM_MAX_SMOOTH> entries_{};
    uint32_t capacity_ = 1;
    uint32_t count_ = 0;
    uint32_t next_ = 0;
};

}  // namespace zanfor::stream
