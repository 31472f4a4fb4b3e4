// SPDX-License-Identifier: BSD-2-Clause
#include "interrupt.h"

#include <csignal>

#include "output_file.h"
#include "progress.h"

namespace zanfor::cli {
namespace {

extern "C" void on_fatal_signal(int signal_number) {
    end_progress_line_for_signal();
    media::remove_temporary_output();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

void handle_interrupts() {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the parent set to be ignored (nohup, background jobs) stays ignored.
        if (std::signal(signal_number, on_fatal_signal) == SIG_IGN) std::signal(signal_number, SIG_IGN);
    }
}

}  // namespace zanfor::cli
