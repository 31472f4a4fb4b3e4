// SPDX-License-Identifier: BSD-2-Clause
// The clips zanfor.Enhance takes: a constant format and size, GRAY or YUV
// with integer samples of a depth the stream layer takes, a luma plane of
// a size it takes. Every other plane passes through.
#pragma once

#include <string>

#include "VapourSynth4.h"

namespace zanfor::vapoursynth {

// Empty when the clip is taken, else why not, as a sentence.
std::string clip_refusal(const VSVideoInfo& info, const VSAPI* vsapi);

}  // namespace zanfor::vapoursynth
