// SPDX-License-Identifier: BSD-2-Clause
// libobs started headless in the test process (X11 display from Xvfb,
// OpenGL through Mesa), the zanfor-obs module loaded into it, and a chain
// to push frames through: an async test camera, the filter, then a probe
// filter that copies what it sees.
#pragma once

#include "test_frames.h"

#include <obs.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zanfor_obs_test {

// Where the module's files are: the built module and its data folder, or
// (by_search) two folders libobs searches for modules the way it searches
// the folders of a system install: binary is the folder of the module
// files, data_dir the pattern of their data folders ("%module%" standing
// for the module's name).
struct ModuleLocation {
    std::string binary;   // zanfor-obs.so
    std::string data_dir; // the folder holding locale/
    bool by_search = false;
};

// Starts libobs once per process; every call after the first returns the
// first result. Returns an empty string, or what failed.
std::string start_obs(const ModuleLocation &module);
void stop_obs();

// Log lines libobs and the module wrote since the last call.
std::vector<std::string> take_log();

// A test filter that calls the library on data[0] with the settings' mode
// and strength, nothing else.
inline constexpr const char *library_filter_id = "zanfor_test_library";

class Chain {
public:
    // settings: the filter's settings, or nullptr for its defaults. The
    // filters before and after it may also be timed (see filter_seconds).
    // filter_id: library_filter_id puts the bare library call in the
    // filter's place, for timing.
    explicit Chain(obs_data_t *settings, bool timed = false, const char *filter_id = "zanfor_filter");
    ~Chain();
    Chain(const Chain &) = delete;
    Chain &operator=(const Chain &) = delete;

    // Outputs the frame from the camera and waits until the probe has seen
    // it; returns what the probe saw.
    // Frames are full range unless said otherwise, so that they get the
    // library's bytes.
    TestFrame push(const TestFrame &frame, bool full_range = true);

    // obs_source_update on the filter.
    void update(obs_data_t *settings);

    // The camera's deinterlacing on (its frames are interlaced) or off.
    void set_deinterlacing(bool on);

    // Takes the camera off the output and puts it back, waiting until OBS
    // has deactivated and activated it again.
    void deactivate_and_reactivate();

    // With timed: seconds between the filter before and the probe after
    // the enhancement filter, for the last frame pushed.
    double filter_seconds() const;

private:
    obs_source_t *camera_ = nullptr;
    obs_source_t *timer_ = nullptr;
    obs_source_t *filter_ = nullptr;
    obs_source_t *probe_ = nullptr;
};

} // namespace zanfor_obs_test
