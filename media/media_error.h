// SPDX-License-Identifier: BSD-2-Clause
// How the readers and writers fail: anything wrong with a file, its
// contents or the system. The message names the file and, for video, the
// frame.
#pragma once

#include <stdexcept>

namespace zanfor::media {

struct MediaError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace zanfor::media
