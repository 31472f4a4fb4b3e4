// SPDX-License-Identifier: BSD-2-Clause
// The scenes left at the last cuts, while the picture may still return to
// one of them: a short event that looks like a cut (a flash, a frame or two
// of something else) must not end the scene it interrupts. Each is kept
// for return_frames() frames after its cut.
#pragma once

#include <array>
#include <cstdint>

#include "param_window.h"
#include "scene_cut.h"

namespace zanfor::stream {

struct EarlierScene {
    ParamWindow window;
    Thumbnail thumbnail{};  // its last frame's
    uint64_t cut_frame = 0; // the frame that left it
    int64_t brightness = 0; // its last frame's, as the stream sums it
};

class EarlierScenes {
public:
    static constexpr uint32_t kMostReturnFrames = 5;

    // How long a scene is kept: up to 5 frames, and shorter than half the
    // smoothing window, the longest event a median over it ignores anyway.
    // So a return is known before a look-ahead plan of the frame that left
    // the scene comes out.
    static uint32_t return_frames(uint32_t smooth_frames) {
        return smooth_frames / 2 < kMostReturnFrames ? smooth_frames / 2 : kMostReturnFrames;
    }

    void clear() { count_ = 0; }
    // Forgets the scenes that frame `next_frame` may no longer return to.
    void expire(uint64_t next_frame, uint32_t return_frames);
    // Keeps a scene (the oldest makes room when all are held).
    void keep(const EarlierScene& scene);
    // The newest scene `fits` takes, or -1.
    template <typename Fits>
    int32_t find_newest(const Fits& fits) const {
        for (uint32_t i = count_; i-- > 0;)
            if (fits(scenes_[i])) return static_cast<int32_t>(i);
        return -1;
    }
    const EarlierScene& operator[](uint32_t i) const { return scenes_[i]; }
    // Forgets scene i and every newer one.
    void drop_from(uint32_t i) { count_ = i; }
    // Whether one is held that frame `frame` came after (left at or before it).
    bool holds_one_left_by(uint64_t frame) const { return count_ > 0 && scenes_[0].cut_frame <= frame; }

private:
    // One more than can be live: a cut on every frame keeps one a frame.
    std::array<EarlierScene, kMostReturnFrames + 1> scenes_{};
    uint32_t count_ = 0;  // oldest first
};

}  // namespace zanfor::stream
