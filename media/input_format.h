// SPDX-License-Identifier: BSD-2-Clause
// Which format a file holds: told from an input's first bytes, or named by
// a file name's extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zanfor::media {

enum class InputFormat { kY4m, kPng, kNetpbm };

// How many leading bytes the detection needs at most.
inline constexpr std::size_t kFormatHeadBytes = 16;

// The container whose signature head begins with, if any.
std::optional<InputFormat> container_of(std::span<const uint8_t> head);

// "Y4M", "PNG", "PGM or PPM".
const char* container_name(InputFormat format);

// Throws MediaError naming source when head is empty or matches no format.
InputFormat detect_input_format(std::span<const uint8_t> head, const std::string& source);

// What an output name's extension asks for: nothing (no extension, or
// standard output), one of the formats read here (format as
// FrameInput::format_name gives it; "PGM or PPM" for .pnm), a container
// written through FFmpeg's libraries (muxer: FFmpeg's name of it), or an
// extension the tool does not know.
struct OutputName {
    enum Kind { kNone, kFormat, kContainer, kUnknown } kind = kNone;
    std::string_view format;
    std::string_view muxer;
};
OutputName output_name(std::string_view path);

// The extensions an output may have, for messages: ".y4m, .yuv, ...".
std::string output_extensions(bool with_containers);

// Whether the extension names a format read here other than format_name.
bool extension_names_other_format(std::string_view path, std::string_view format_name);
std::string_view extension_of(std::string_view path);

}  // namespace zanfor::media
