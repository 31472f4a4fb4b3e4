// SPDX-License-Identifier: BSD-2-Clause
// What zanfor.Enhance reads from a frame's properties and writes into them.
//
// Read: _ColorRange (0 full, 1 limited) or _Range (1 full, 0 limited) is
// the plane's range, taken when the range setting is auto; _FieldBased (1
// or 2) makes it interlaced.
// Written: the applied parameters (_ZanforThreshold for dark-curve,
// _ZanforBlackLevel for black-stretch, and _ZanforGain), the judged
// rectangle (_ZanforActiveArea: x, y, width, height), whether the run may
// be split before the frame (_ZanforSplitPoint), and, where frames are
// judged in order, whether the smoothing restarted (_ZanforSceneCut, and
// _SceneChangePrev = 1 at a cut).
#pragma once

#include "VapourSynth4.h"
#include "zanfor_stream.h"

namespace zanfor::vapoursynth {

// Frame's luma plane (plane 0) as the stream layer takes it.
ZanforPlane luma_plane(const VSFrame* frame, const VSAPI* vsapi);

// As luma_plane, writable (frame must be one this filter made).
ZanforPlane writable_luma_plane(VSFrame* frame, const VSAPI* vsapi);

void write_plan_properties(const ZanforFramePlan& plan, bool in_order, VSMap* properties, const VSAPI* vsapi);

}  // namespace zanfor::vapoursynth
