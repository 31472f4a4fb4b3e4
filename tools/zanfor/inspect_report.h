// SPDX-License-Identifier: BSD-2-Clause
// The per-frame report of inspect: an aligned table of the parameters each
// mode applies (after smoothing), or one JSON object a line with the
// frame's own statistics and parameters, the applied ones beside them, the
// judged area and whether a scene starts at the frame.
#pragma once

#include <cstdint>
#include <string>

#include "stream_inspection.h"

namespace zanfor::cli {

std::string inspect_table_header();
std::string inspect_table_row(uint64_t frame, const InspectedFrame& inspected);
std::string inspect_json_line(uint64_t frame, const InspectedFrame& inspected);

}  // namespace zanfor::cli
