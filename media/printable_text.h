// SPDX-License-Identifier: BSD-2-Clause
// Text from an input or the command line, made safe to quote in a message:
// control characters are written as escapes (\r, \0, \x1b), so that an
// invisible carriage return or a NUL cannot hide or cut short what is wrong.
#pragma once

#include <string>
#include <string_view>

namespace zanfor::media {

std::string printable(std::string_view text);

// The escape of one character, as printable gives it: "\r", "\0", "\x7f".
std::string escaped_character(char c);

// The first control character in text, or npos.
std::size_t find_control_character(std::string_view text);

}  // namespace zanfor::media
