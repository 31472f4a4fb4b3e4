// SPDX-License-Identifier: BSD-2-Clause
// FFmpeg's failures in the tool's words: the text of an error code, with
// the last error FFmpeg logged (which often says more, "partial file" or
// "Invalid buffer size"). FFmpeg's own log lines are kept off the
// terminal, where they would break the progress line and -q.
#pragma once

#include <string>

namespace zanfor::media::container {

// Routes FFmpeg's log to the capture below; idempotent.
void capture_av_log();

// "Invalid data found when processing input (slice CRC mismatch)": the
// code's text and, when FFmpeg logged an error since the last call, that.
std::string av_failure(int code);

// The last error a demuxer logged since the last call, or empty: how an
// input that ends early without failing a read says so ("File ended
// prematurely").
std::string take_input_error();

// Throws MediaError(what + ": " + av_failure(code)) when code < 0.
void check_av(int code, const std::string& what);

}  // namespace zanfor::media::container
