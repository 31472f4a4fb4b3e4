// SPDX-License-Identifier: BSD-2-Clause
// --frames A:B: a run over frames A to B - 1 of its input only, for a long
// file enhanced in chunks. A run that starts at a split point (zanfor
// scenes) judges its first frame as the whole run does, since no frame
// before a split point changes any plan from it on; the frames before A are
// read past without being judged, and none after B - 1 is read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "frame.h"

namespace zanfor::cli {

struct FrameRange {
    uint64_t first = 0;
    std::optional<uint64_t> end;  // one past the last; none: to the end of the input

    bool before(uint64_t frame) const { return frame < first; }
    bool past(uint64_t frame) const { return end && frame >= *end; }
};

// "A:B" (B > A) or "A:" (to the end); throws UsageError otherwise.
FrameRange parse_frame_range(const std::string& text);

// The frames of range from input, numbered from 0 as a file holding only
// them would be: the rest of the tool, and the stream layer, which numbers
// the frames it is given from 0, see a run that starts at A. Throws
// ToolError, naming the input, when it ends before the range's first frame.
std::unique_ptr<media::FrameInput> frames_in_range(std::unique_ptr<media::FrameInput> input, FrameRange range,
                                                   const std::string& name);

}  // namespace zanfor::cli
