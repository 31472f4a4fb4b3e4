// SPDX-License-Identifier: BSD-2-Clause
// Writing a plan into its frame: the library's own rewrite pass on the
// plan's rectangle, then, for whole edges, the same per-sample step on the
// last width mod 8 samples of each row. Only the applied parameters are
// used; the plan's map is what they give, for the host to show.
#pragma once

#include <cstdint>

#include "zanfor_stream.h"

namespace zanfor::stream {

// The plane has the plan's size and a size the library accepts.
void apply_plan(const ZanforFramePlan& plan, uint8_t* base, uint32_t stride);

}  // namespace zanfor::stream
