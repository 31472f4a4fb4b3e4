// SPDX-License-Identifier: BSD-2-Clause
// The comparison picture: the original luma beside its mode-1 and mode-2
// enhancements, each with its luma histogram and its tone curve (the map
// from input to output value) below it.
#pragma once

#include <cstdint>

#include "output_file.h"
#include "raster.h"
#include "stream_inspection.h"
#include "tool_error.h"

namespace zanfor::cli {

// The plane must have a size the library accepts. Each picture is scaled
// down to at most panel_width pixels wide. A frame on its own, with the
// library's bytes:
RgbCanvas render_comparison(const uint8_t* luma, uint32_t width, uint32_t height, uint32_t strength,
                            uint32_t panel_width = 480);
// A frame of a stream, with the plans its streams made for it; deeper
// samples are shown by their top 8 bits.
RgbCanvas render_comparison(const ZanforPlane& luma, const InspectedFrame& inspected, uint32_t panel_width = 480);


// Encodes the canvas as an RGB PNG into out and commits it.
void write_png(const RgbCanvas& canvas, OutputFile& out);

}  // namespace zanfor::cli
