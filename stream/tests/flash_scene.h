// SPDX-License-Identifier: BSD-2-Clause
// A flash in a scene, run with and without a look-ahead.
#pragma once

#include "zanfor_stream.h"

namespace zanfor::stream_test {

// A flash (two frames 90 levels brighter) in a pan that slowly brightens,
// smoothed over 25 frames: the flash is taken for a cut, but when the
// picture comes back the scene goes on with the window it had, so the
// frames after the flash get the threshold or black level they would have
// had without it, within one level (the window misses the two flash
// frames, which moves its median by a frame). The brightening keeps the
// window's median behind each frame's own parameters, so a restart would
// show. Both modes.
void expect_a_flash_keeps_the_scene(ZanforLookahead lookahead);

}  // namespace zanfor::stream_test
