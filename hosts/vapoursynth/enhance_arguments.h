// SPDX-License-Identifier: BSD-2-Clause
// zanfor.Enhance's arguments: one per setting of the stream layer's
// vocabulary, under its key (active_area), with its default and rules.
#pragma once

#include <string>

#include "VapourSynth4.h"
#include "zanfor_stream.h"

namespace zanfor::vapoursynth {

// The argument list for registerFunction: "clip:vnode;mode:data:opt;...".
std::string enhance_signature();

// The settings the arguments ask for, the vocabulary's defaults for the
// others. Returns false and sets error to the vocabulary's message (named
// by the key) for a value it refuses.
bool read_settings(const VSMap* in, const VSAPI* vsapi, ZanforStreamSettings* settings, std::string* error);

}  // namespace zanfor::vapoursynth
