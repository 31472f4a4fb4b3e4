// SPDX-License-Identifier: BSD-2-Clause
// The filter's settings as OBS stores them, and their properties dialog.
#pragma once

#include <obs-module.h>

#include "zanfor_stream.h"

namespace zanfor_obs {

void set_default_settings(obs_data_t *settings);
obs_properties_t *make_properties();

// Always valid stream settings: out-of-range numbers are clamped and
// unknown names (a hand-edited scene file) give the default.
ZanforStreamSettings read_settings(obs_data_t *settings);

} // namespace zanfor_obs
