// SPDX-License-Identifier: BSD-2-Clause
// The async video filter "zanfor_filter": every frame of a camera or media
// source through one stream of the stream layer, in place.
#pragma once

#include <obs-module.h>

namespace zanfor_obs {

// The filter's source type, filled on first use; register it once.
const obs_source_info &enhance_filter_info();

} // namespace zanfor_obs
