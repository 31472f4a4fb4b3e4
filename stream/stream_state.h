// SPDX-License-Identifier: BSD-2-Clause
// What a stream remembers between frames.
#pragma once

#include <cstdint>

#include "active_area.h"
#include "earlier_scenes.h"
#include "judged_view.h"
#include "param_window.h"
#include "plan_queue.h"
#include "scene_cut.h"
#include "zanfor_stream.h"

struct ZanforStream {
    ZanforStreamSettings settings{};
    // The size of the frames seen since the last restart; 0 before the first.
    uint32_t width = 0, height = 0, bits = 0;
    zanfor::stream::ActiveArea active_area;
    zanfor::stream::Area area{};  // the last frame's judged rectangle
    zanfor::stream::Thumbnail thumbnail{};
    bool have_thumbnail = false;
    // The picture's brightness as the sum of its overall changes from frame
    // to frame (1/16 level): what mode 2 tells a fade from.
    int64_t brightness = 0;
    // The current scene's frames; with a look-ahead, the newest `waiting`
    // of them are frames whose plans wait for later ones.
    zanfor::stream::ParamWindow window;
    // The buffer a frame the library cannot take is judged from.
    zanfor::stream::JudgedView view;
    // The next frame starts a new scene whatever it shows.
    bool restart = true;
    // Frames pushed so far, and the plans not yet popped.
    uint64_t frames = 0;
    zanfor::stream::PlanQueue plans;
    // The plans at the back of the queue whose applied parameters wait for
    // later frames of the current scene (look-ahead only).
    uint32_t waiting = 0;
    zanfor::stream::EarlierScenes earlier;
};
