// SPDX-License-Identifier: BSD-2-Clause
#include "earlier_scenes.h"

namespace zanfor::stream {

// Both ways of dropping a scene, by age and for room, shift the rest down, so index 0 stays the
// oldest.
void EarlierScenes::expire(uint64_t next_frame, uint32_t return_frames) {
    uint32_t gone = 0;
    while (gone < count_ && scenes_[gone].cut_frame + return_frames < next_frame) ++gone;
    // Ascending order matters: each copy lands on a slot already read.
    for (uint32_t i = gone; i < count_; ++i) scenes_[i - gone] = scenes_[i];
    count_ -= gone;
}

void EarlierScenes::keep(const EarlierScene& scene) {
    if (count_ == scenes_.size()) {
        for (uint32_t i = 1; i < count_; ++i) scenes_[i - 1] = scenes_[i];
        --count_;
    }
    scenes_[count_++] = scene;
}

}  // namespace zanfor::stream
