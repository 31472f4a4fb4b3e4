// SPDX-License-Identifier: BSD-2-Clause
// What a stream remembers between frames.
#pragma once

#include <cstdint>

#include "active_area.h"
#include "judged_view.h"
#include "param_window.h"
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
    zanfor::stream::ParamWindow window;
    // The buffer a frame the library cannot take is judged from.
    zanfor::stream::JudgedView view;
    // The next frame starts a new scene whatever it shows.
    bool restart = true;
    // Frames pushed so far, and the plan of the last one until it is popped.
    uint64_t frames = 0;
    ZanforFramePlan pending{};
    bool ready = false;
    // Nothing pushed since the stream was made or reset.
    bool pristine = true;

    // The scene before the last cut, while the picture may still return
    // to it: a short event that looks like a cut (a flash) must not end it.
    static constexpr uint32_t kReturnFrames = 5;
    struct EarlierScene {
        zanfor::stream::ParamWindow window;
    // The buffer a frame the library cannot take is judged from.
    zanfor::stream::JudgedView view;
        zanfor::stream::Thumbnail thumbnail{};
        uint32_t frames_left = 0;  // 0: none kept
    } earlier;
};
