// SPDX-License-Identifier: BSD-2-Clause
#include "printable_text.h"

#include <cstdio>

namespace zanfor::media {
namespace {

// Bytes below 0x20 and the byte 0x7F count as control characters, and this one test decides both
// what find_control_character reports and what gets escaped. printable doubles backslashes as
// well, so a real backslash in the text cannot be mistaken for the start of an escape.
bool is_control(char c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative without the cast and pass
    // for a control character.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string escaped_character(char c) {
    switch (c) {
        case '\0': return "\\0";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\\': return "\\\\";
        default: break;
    }
    if (!is_control(c)) return std::string(1, c);
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    return escape;
}

std::string printable(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (is_control(c) || c == '\\')
            result += escaped_character(c);
        else
            result += c;
    }
    return result;
}

std::size_t find_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (is_control(text[i])) return i;
    return std::string_view::npos;
}

}  // namespace zanfor::media
