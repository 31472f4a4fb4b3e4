// SPDX-License-Identifier: BSD-2-Clause
// The per-frame report of inspect: an aligned table, or one JSON object a line.
#pragma once

#include <cstdint>
#include <string>

#include "frame_analysis.h"

namespace zanfor::cli {

std::string inspect_table_header();
std::string inspect_table_row(uint64_t frame, const FrameAnalysis& analysis);
std::string inspect_json_line(uint64_t frame, const FrameAnalysis& analysis);

}  // namespace zanfor::cli
