// SPDX-License-Identifier: BSD-2-Clause
// The progress line on standard error: frames done, frames per second, and
// the percentage and time left when the number of frames is known. Shown
// only when standard error is a terminal, redrawn a few times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace zanfor::cli {

class ProgressLine {
public:
    // Shown when wanted and standard error is a terminal.
    explicit ProgressLine(bool wanted);
    ~ProgressLine();

    void update(uint64_t frames_done, std::optional<uint64_t> total);
    // Draws the final state and ends the line.
    void finish();

private:
    void draw(uint64_t frames_done, std::optional<uint64_t> total);

    using Clock = std::chrono::steady_clock;
    bool shown_;
    bool drawn_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_draw_{};
    uint64_t frames_done_ = 0;
    std::optional<uint64_t> total_;
};

// Ends a progress line left open on the terminal; async-signal-safe.
void end_progress_line_for_signal() noexcept;

}  // namespace zanfor::cli
