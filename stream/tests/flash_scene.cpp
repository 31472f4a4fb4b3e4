// SPDX-License-Identifier: BSD-2-Clause
#include "flash_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "clips.h"

namespace zanfor::stream_test {

// Runs one brightening pan through fresh streams with and without a two-frame flash, in both
// modes, and compares the plans' cut flags and applied levels, not the pixels.
void expect_a_flash_keeps_the_scene(ZanforLookahead lookahead) {
    constexpr uint32_t kW = 360, kH = 240, kFrames = 40, kFlash = 15;
    Clip plain = dark_pan(kW, kH, kFrames);
    for (uint32_t f = 0; f < kFrames; ++f)
        for (uint8_t& s : plain.frames[f]) s = static_cast<uint8_t>(s + f / 2);
    Clip flash = plain;
    // At most 122 + 8 + 90 = 220 here, so the flash shifts every sample equally and none
    // saturates.
    for (uint32_t f = kFlash; f <= kFlash + 1; ++f)
        for (uint8_t& s : flash.frames[f]) s = static_cast<uint8_t>(std::min(255, s + 90));
    for (const uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        const ZanforStreamSettings settings =
            settings_for(mode, 10, 25, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_LIBRARY, lookahead);
        std::vector<ZanforFramePlan> with, without;
        stream_output(flash, settings, &with);
        stream_output(plain, settings, &without);
        // Frame 17, where the picture returns, must not count as a cut; frame 0 is left out
        // because a fresh stream starts a scene there anyway.
        for (uint32_t f = 1; f < kFrames; ++f) EXPECT_EQ(with[f].scene_cut, f == kFlash ? 1 : 0) << "frame " << f;
        for (uint32_t f = kFlash + 2; f < kFrames; ++f) {
            const int a = static_cast<int>(with[f].applied.threshold_or_black);
            const int b = static_cast<int>(without[f].applied.threshold_or_black);
            EXPECT_LE(std::abs(a - b), 1) << "frame " << f;
        }
    }
}

}  // namespace zanfor::stream_test
