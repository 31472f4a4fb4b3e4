// SPDX-License-Identifier: BSD-2-Clause
// The filter's settings as OBS stores them, and their properties dialog,
// made from the stream layer's settings vocabulary: its keys, labels,
// descriptions, values, defaults and ranges.
#pragma once

#include <obs-module.h>

#include "zanfor_stream.h"

namespace zanfor_obs {

void set_default_settings(obs_data_t *settings);
obs_properties_t *make_properties();

// Always valid stream settings. An unknown key or a value outside its rule
// (a hand-edited scene file, a script) is logged as a warning that names
// it and what is accepted, and the setting takes its default.
ZanforStreamSettings read_settings(obs_data_t *settings);

} // namespace zanfor_obs
