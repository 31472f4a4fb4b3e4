// SPDX-License-Identifier: BSD-2-Clause
// The plans of the frames pushed and not yet popped, in frame order. A
// plan is ready when its applied parameters are final (its window is
// complete: enough later frames of its scene, or the scene's end) and it is
// known whether the frame is a split point. It holds plans, never frames:
// the host keeps the frames until their plans come out.
#pragma once

#include <array>
#include <cstdint>

#include "split_watch.h"
#include "zanfor_stream.h"

namespace zanfor::stream {

struct PendingPlan {
    ZanforFramePlan plan{};     // applied, map and seal only once final
    bool applied_final = false;
    bool library_plane = false;  // 8-bit full range: the library's own bytes are possible
    // A restart of the smoothing that no return to a scene before it has
    // undone so far: a split point unless a later frame shows otherwise.
    bool candidate = false;
    FreshAreaWatch area;
    // The settings changed or the stream ended since: decide with what is known.
    bool decide_now = false;
};

class PlanQueue {
public:
    // With a look-ahead of half the largest window, a plan waits for at most
    // that many later frames; one more for the frame being pushed.
    static constexpr uint32_t kCapacity = ZANFOR_STREAM_MAX_SMOOTH / 2 + 1;

    uint32_t size() const { return count_; }
    bool full() const { return count_ == kCapacity; }
    void clear() { count_ = 0; }
    // i = 0 is the oldest.
    PendingPlan& operator[](uint32_t i) { return entries_[(head_ + i) % kCapacity]; }
    PendingPlan& add();
    // Drops the oldest.
    void drop_oldest() {
        head_ = (head_ + 1) % kCapacity;
        --count_;
    }

private:
    std::array<PendingPlan, kCapacity> entries_{};
    uint32_t head_ = 0;
    uint32_t count_ = 0;
};

}  // namespace zanfor::stream
