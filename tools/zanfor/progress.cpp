// SPDX-License-Identifier: BSD-2-Clause
#include "progress.h"

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>

namespace zanfor::cli {
namespace {

// Keeps one status line on standard error and redraws it in place. update stores the counts on
// each call but draws only when this interval has passed; finish draws the stored counts
// regardless and ends the line. g_line_open repeats the line's state outside the object, where a
// signal handler can reach it.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

// Whether a line has been drawn and not yet ended; one line at a time.
volatile std::sig_atomic_t g_line_open = 0;

}  // namespace

// Uses only write and a sig_atomic_t flag, because a signal may arrive while stdio is in the
// middle of a call.
void end_progress_line_for_signal() noexcept {
    if (g_line_open) {
        const ssize_t ignored = ::write(STDERR_FILENO, "\n", 1);
        (void)ignored;
        g_line_open = 0;
    }
}

ProgressLine::ProgressLine(bool wanted) : shown_(wanted && ::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
    // Still set only when finish was not reached after a draw, as when an exception unwinds.
    if (drawn_) std::fputc('\n', stderr);
    g_line_open = 0;
}

void ProgressLine::update(uint64_t frames_done, std::optional<uint64_t> total) {
    frames_done_ = frames_done;
    total_ = total;
    if (!shown_) return;
    const auto now = Clock::now();
    if (now - last_draw_ < kRedrawInterval) return;
    last_draw_ = now;
    draw(frames_done, total);
}

void ProgressLine::finish() {
    if (!shown_) return;
    draw(frames_done_, total_);
    std::fputc('\n', stderr);
    drawn_ = false;
    g_line_open = 0;
}

void ProgressLine::draw(uint64_t frames_done, std::optional<uint64_t> total) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const double fps = seconds > 0 ? static_cast<double>(frames_done) / seconds : 0.0;
    char line[160];
    int n = std::snprintf(line, sizeof line, "\rframe %llu", static_cast<unsigned long long>(frames_done));
    // The line's parts are short: each fits in what is left of it.
    const auto room = [&] { return sizeof line - static_cast<std::size_t>(n); };
    // A total of 0 or one already exceeded is left out, which avoids a division by zero and
    // percentages over 100.
    if (total && *total >= frames_done && *total > 0) {
        n += std::snprintf(line + n, room(), "/%llu %3.0f%%", static_cast<unsigned long long>(*total),
                           100.0 * static_cast<double>(frames_done) / static_cast<double>(*total));
    }
    n += std::snprintf(line + n, room(), "  %.1f fps", fps);
    if (total && *total > frames_done && fps > 0) {
        // With 150 frames left at 2 fps, 75 seconds show as 1:15.
        const auto left = static_cast<unsigned long long>(std::llround(static_cast<double>(*total - frames_done) / fps));
        n += std::snprintf(line + n, room(), "  ETA %llu:%02llu", left / 60, left % 60);
    }
    // Erases what a longer previous line left behind.
    std::snprintf(line + n, room(), "\033[K");
    std::fputs(line, stderr);
    std::fflush(stderr);
    drawn_ = true;
    g_line_open = 1;
}

}  // namespace zanfor::cli
