// SPDX-License-Identifier: BSD-2-Clause
// Enhancing the luma plane of one frame through the library's interface.
#pragma once

#include <string>

#include "frame.h"
#include "tool_error.h"

namespace zanfor::cli {

// Throws ToolError naming source and the frame if the library refuses it.
void enhance_frame(Frame& frame, uint32_t mode, uint32_t strength, const std::string& source);

}  // namespace zanfor::cli
