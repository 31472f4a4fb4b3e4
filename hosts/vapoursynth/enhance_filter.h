// SPDX-License-Identifier: BSD-2-Clause
// zanfor.Enhance: plans each frame's luma in frame order, applies the plan
// on whichever thread VapourSynth gives the frame to (fmParallel), and
// passes every other plane and property through.
#pragma once

#include "VapourSynth4.h"

namespace zanfor::vapoursynth {

void VS_CC enhance_create(const VSMap* in, VSMap* out, void* user_data, VSCore* core, const VSAPI* vsapi);

}  // namespace zanfor::vapoursynth
