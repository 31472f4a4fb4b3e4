// SPDX-License-Identifier: BSD-2-Clause
// A signal that a read blocked on a pipe waits for beside its input, so
// that another thread can end the wait at once: a pipe that becomes
// readable when raised, for poll() to watch with the input.
#pragma once

namespace zanfor::media {

class StopSignal {
public:
    // Throws MediaError when the system has no pipe to spare.
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Any thread, any number of times; every wait, now or later, ends.
    void raise() noexcept;
    // Readable once raised.
    int descriptor() const { return ends_[0]; }

private:
    int ends_[2] = {-1, -1};
};

}  // namespace zanfor::media
