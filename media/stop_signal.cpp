// SPDX-License-Identifier: BSD-2-Clause
#include "stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "media_error.h"

namespace zanfor::media {

StopSignal::StopSignal() {
    if (::pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw MediaError(std::string("cannot make a pipe: ") + system_error_text(errno));
}

StopSignal::~StopSignal() {
    ::close(ends_[0]);
    ::close(ends_[1]);
}

void StopSignal::raise() noexcept {
    // The byte is never read, so the pipe stays readable; once it is full a
    // further raise has nothing to add.
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(ends_[1], &byte, 1);
}

}  // namespace zanfor::media
