// SPDX-License-Identifier: BSD-2-Clause
// The tone map a plan's applied parameters give, in one place: the plan
// shows it, and writing a frame the library cannot take goes through it.
#pragma once

#include "sample_coding.h"
#include "zanfor_stream.h"

namespace zanfor::stream {

// The map of the judged 8-bit values (the library's map for the applied
// parameters), then the one written to 8-bit samples of the plan's range.
ByteMap judged_map(const ZanforFramePlan& plan);
ByteMap plan_map(const ZanforFramePlan& plan);

}  // namespace zanfor::stream
