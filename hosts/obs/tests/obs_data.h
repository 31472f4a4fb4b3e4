// SPDX-License-Identifier: BSD-2-Clause
// Filter settings for the tests, as OBS keeps them.
#pragma once

#include <obs.h>

#include <cstdint>
#include <string>

namespace zanfor_obs_test {

// Plain settings with defaults, and ObsData, which writes them into a new obs_data_t under the
// keys the filter reads. The values are set once in the constructor, so later changes to the
// FilterSettings do not reach the obs_data_t.
struct FilterSettings {
    std::string mode = "black-stretch";
    int strength = 5;
    int smooth = 0;
    std::string active_area = "full";
    std::string edges = "whole";
};

// Owns one obs_data_t reference.
class ObsData {
public:
    explicit ObsData(const FilterSettings &settings) : data_(obs_data_create())
    {
        obs_data_set_string(data_, "mode", settings.mode.c_str());
        obs_data_set_int(data_, "strength", settings.strength);
        obs_data_set_int(data_, "smooth", settings.smooth);
        obs_data_set_string(data_, "active_area", settings.active_area.c_str());
        obs_data_set_string(data_, "edges", settings.edges.c_str());
    }
    ~ObsData() { obs_data_release(data_); }
    // A copy would release the same reference twice.
    ObsData(const ObsData &) = delete;
    ObsData &operator=(const ObsData &) = delete;
    obs_data_t *get() const { return data_; }

private:
    obs_data_t *data_;
};

} // namespace zanfor_obs_test
