// SPDX-License-Identifier: BSD-2-Clause
// How the readers and writers fail: anything wrong with a file, its
// contents or the system. The message names the file and, for video, the
// frame.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace zanfor::media {

struct MediaError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The system's text for an errno value, as strerror gives it; strerror's
// buffer is shared between threads, and the reader and the writer fail on
// threads of their own.
inline std::string system_error_text(int code) { return std::generic_category().message(code); }

}  // namespace zanfor::media
