// SPDX-License-Identifier: BSD-2-Clause
// The two ways a command fails: a bad command line (exit status 2) and
// anything that goes wrong with the files or their contents (exit status 1).
// The tool works on the media library's frames and files throughout, so its
// names are used here unqualified.
#pragma once

#include <stdexcept>
#include <string>

#include "media_error.h"

namespace zanfor::cli {

using namespace zanfor::media;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// A failure with the input, the output or the system; the message names the
// file and, for video, the frame.
using ToolError = media::MediaError;

// A command line that cannot be run; the message says which argument.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace zanfor::cli
