// SPDX-License-Identifier: BSD-2-Clause
// A plan is sealed when it is made and checked before it is applied, so a
// plan that no successful call filled (uninitialised, stale from a refused
// call, or damaged since) is told apart and refused.
#pragma once

#include <cstdint>

#include "zanfor_stream.h"

namespace zanfor::stream {

void seal_plan(ZanforFramePlan& plan);

// The seal matches and every field is one a plan call could have made for
// a plane of width x height samples of the given depth.
bool plan_is_sound(const ZanforFramePlan& plan, uint32_t width, uint32_t height, uint32_t bits);

}  // namespace zanfor::stream
