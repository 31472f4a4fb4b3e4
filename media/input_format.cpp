// SPDX-License-Identifier: BSD-2-Clause
#include "input_format.h"

#include <array>
#include <cctype>
#include <cstring>

#include "media_error.h"
#include "png_codec.h"
#include "y4m_header.h"

namespace zanfor::media {
namespace {

// Extensions that name a format. The formats read here are written only
// as their input's; containers (muxer set) are written through FFmpeg's
// libraries whatever the input. .pnm, either netpbm format, is told apart
// below.
struct FormatExtension {
    // Lower case and without the dot, as output_name compares it.
    std::string_view extension;
    std::string_view format;
    std::string_view muxer;  // FFmpeg's name of the container; empty for the formats read here
};
// The order here is the order in which output_extensions lists them.
constexpr std::array<FormatExtension, 18> kExtensions{{
    {"y4m", "Y4M", ""},
    {"yuv", "raw YUV", ""},
    {"raw", "raw YUV", ""},
    {"nv12", "raw YUV", ""},
    {"nv21", "raw YUV", ""},
    {"pgm", "PGM", ""},
    {"ppm", "PPM", ""},
    {"pnm", "PGM or PPM", ""},
    {"png", "PNG", ""},
    {"mp4", "MP4", "mp4"},
    {"m4v", "MP4", "mp4"},
    {"mov", "MOV", "mov"},
    {"mkv", "Matroska", "matroska"},
    {"webm", "WebM", "webm"},
    {"avi", "AVI", "avi"},
    {"ts", "MPEG-TS", "mpegts"},
    {"m2ts", "MPEG-TS", "mpegts"},
    {"mts", "MPEG-TS", "mpegts"},
}};

bool is_space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string lower(std::string_view text) {
    std::string result(text);
    // Goes through unsigned char because tolower is undefined for negative values other than EOF,
    // which a plain char above 127 may give.
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

}  // namespace

// A head shorter than a signature simply fails to match it. The netpbm test needs white space
// after the digit: "P5" and a newline match, "P55" does not.
std::optional<InputFormat> container_of(std::span<const uint8_t> head) {
    const auto starts_with = [&](const void* magic, std::size_t n) {
        return head.size() >= n && std::memcmp(head.data(), magic, n) == 0;
    };
    // strlen leaves the terminating zero out of the comparison.
    if (starts_with(kY4mSignature, std::strlen(kY4mSignature))) return InputFormat::kY4m;
    if (starts_with(kPngSignature, sizeof kPngSignature)) return InputFormat::kPng;
    // Every netpbm type goes to its reader, which names the ones it refuses.
    if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' && is_space(head[2]))
        return InputFormat::kNetpbm;
    return std::nullopt;
}

const char* container_name(InputFormat format) {
    switch (format) {
        case InputFormat::kY4m: return "Y4M";
        case InputFormat::kPng: return "PNG";
        case InputFormat::kNetpbm: return "PGM or PPM";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

InputFormat detect_input_format(std::span<const uint8_t> head, const std::string& source) {
    // Checked first, since an empty head would otherwise be reported as an unknown format.
    if (head.empty()) throw MediaError(source + ": the input is empty");
    if (const auto format = container_of(head)) return *format;
    throw MediaError(source +
                     ": unknown format: not Y4M, PGM, PPM or PNG (for raw planar YUV give --size WxH and --format)");
}

// Looks at the last path component only, so "a.b/clip" has no extension. The result is a view into
// path and lives no longer than its characters do.
std::string_view extension_of(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = leaf.find_last_of('.');
    // A leading dot marks a hidden file, not an extension: ".y4m" gives an empty result.
    if (dot == std::string_view::npos || dot == 0) return {};
    return leaf.substr(dot + 1);
}

// Case does not matter: "CLIP.MKV" gives kContainer with "Matroska" and "matroska". The views
// returned refer to the constant table, not to the local lower-case copy, so they stay valid.
OutputName output_name(std::string_view path) {
    if (path == "-") return {};
    const std::string extension = lower(extension_of(path));
    if (extension.empty()) return {};
    for (const FormatExtension& entry : kExtensions)
        if (entry.extension == extension)
            return {entry.muxer.empty() ? OutputName::kFormat : OutputName::kContainer, entry.format, entry.muxer};
    return {OutputName::kUnknown, {}, {}};
}

std::string output_extensions(bool with_containers) {
    std::string list;
    for (const FormatExtension& entry : kExtensions) {
        // Without containers, the list runs from .y4m to .png.
        if (!entry.muxer.empty() && !with_containers) continue;
        list += (list.empty() ? "." : ", .") + std::string(entry.extension);
    }
    return list;
}

// A missing or unknown extension names no format and so cannot conflict. A container does:
// "clip.mp4" with "Y4M" gives true.
bool extension_names_other_format(std::string_view path, std::string_view format_name) {
    const OutputName name = output_name(path);
    if (name.kind == OutputName::kNone || name.kind == OutputName::kUnknown) return false;
    // .pnm stands for two formats, so it conflicts only when format_name is neither.
    if (name.format == "PGM or PPM") return format_name != "PGM" && format_name != "PPM";
    return name.format != format_name;
}

}  // namespace zanfor::media
