// SPDX-License-Identifier: BSD-2-Clause
#include "frame_enhance.h"

#include "tool_error.h"
#include "zanfor_rizazeridez.h"

namespace zanfor::cli {

// Only the luma plane goes to the library, so the chroma planes are never passed. Any status but
// ENHANCE_STATUS_OK becomes a ToolError with the frame's number.
void enhance_frame(Frame& frame, uint32_t mode, uint32_t strength, const std::string& source) {
    const EnhanceStatus status =
        ContrastEnhanceInterface(frame.luma(), frame.luma_stride(), frame.width, frame.height, mode, strength);
    if (status != ENHANCE_STATUS_OK)
        throw ToolError(source + ": frame " + std::to_string(frame.number) + ": the library refused the frame");
}

}  // namespace zanfor::cli
