// SPDX-License-Identifier: BSD-2-Clause
// What SIGINT, SIGTERM and SIGHUP do before they end the tool: end the
// progress line, so that the shell's next line starts on its own, and
// remove a named temporary output file.
#pragma once

namespace zanfor::cli {

void handle_interrupts();

}  // namespace zanfor::cli
