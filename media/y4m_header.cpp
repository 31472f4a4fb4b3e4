// SPDX-License-Identifier: BSD-2-Clause
#include "y4m_header.h"

#include <array>
#include <charconv>
#include <string_view>
#include <vector>

#include "printable_text.h"
#include "media_error.h"
#include "zanfor_stream.h"

namespace zanfor::media {
namespace {

// Y4M stream headers and FRAME lines are checked here and turned into a geometry and sample
// traits. parse_y4m_header first checks the line as a whole, then reads its space-separated fields
// by their first letter, and last checks the size. y4m_frame_traits combines that header with a
// FRAME line, which matters only when the stream's interlacing is 'm'. Header errors are thrown,
// while check_y4m_frame_line returns the problem as text, empty when there is none.
struct ColourSpace {
    std::string_view tag;
    ChromaLayout chroma;
};

constexpr std::array<ColourSpace, 9> kColourSpaces{{
    {"420jpeg", ChromaLayout::k420},
    {"420mpeg2", ChromaLayout::k420},
    {"420paldv", ChromaLayout::k420},
    {"420", ChromaLayout::k420},
    {"422", ChromaLayout::k422},
    {"411", ChromaLayout::k411},
    {"444", ChromaLayout::k444},
    {"444alpha", ChromaLayout::k444Alpha},
    {"mono", ChromaLayout::kMono},
}};

// Doubled spaces give an empty field, which the header parser skips and the FRAME check refuses; a
// single space at the end gives none. The fields point into the caller's text and must not outlive
// it.
std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        const auto space = text.find(' ');
        fields.push_back(text.substr(0, space));
        if (space == std::string_view::npos) break;
        text.remove_prefix(space + 1);
    }
    return fields;
}

bool parse_number(std::string_view text, uint32_t& value) {
    // Nine digits reach 999999999 at most, which fits in 32 bits, so from_chars below cannot
    // overflow and its result needs no check.
    if (text.empty() || text.size() > 9) return false;
    // from_chars alone would stop at the first other character and take "12x" as 12.
    for (char c : text)
        if (c < '0' || c > '9') return false;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return true;
}

// Only the form is checked and the numbers are dropped, so 0:0 passes.
bool parse_ratio(std::string_view text) {
    const auto colon = text.find(':');
    uint32_t a = 0, b = 0;
    return colon != std::string_view::npos && parse_number(text.substr(0, colon), a) &&
           parse_number(text.substr(colon + 1), b);
}

// The deeper forms of the 4:2:0, 4:2:2, 4:4:4 and grey spaces, as ffmpeg
// names them: 420p10, 444p16, mono12.
struct DeepColourSpace {
    std::string_view prefix;
    ChromaLayout chroma;
};
constexpr std::array<DeepColourSpace, 4> kDeepColourSpaces{{
    {"420p", ChromaLayout::k420},
    {"422p", ChromaLayout::k422},
    {"444p", ChromaLayout::k444},
    {"mono", ChromaLayout::kMono},
}};

// The depth a deep tag names (any number, to name it in a refusal), or 0.
uint32_t deep_tag_bits(std::string_view tag, ChromaLayout& chroma) {
    for (const auto& space : kDeepColourSpaces) {
        uint32_t bits = 0;
        // The prefix alone is not enough: 420paldv begins with 420p, but "aldv" is no number.
        // chroma is written only on a match.
        if (tag.starts_with(space.prefix) && parse_number(tag.substr(space.prefix.size()), bits)) {
            chroma = space.chroma;
            return bits;
        }
    }
    return 0;
}

std::string accepted_colour_spaces() {
    std::string list;
    for (const auto& space : kColourSpaces) {
        if (!list.empty()) list += ", ";
        list += "C";
        list += space.tag;
    }
    // The ranges start at 9 because the plain tags above stand for 8 bits.
    for (const auto& space : kDeepColourSpaces) {
        list += ", C";
        list += space.prefix;
        list += "9 to C";
        list += space.prefix;
        list += "16";
    }
    return list;
}

}  // namespace

Y4mHeader parse_y4m_header(const std::string& line, const std::string& source) {
    const auto bad = [&](const std::string& what) { return MediaError(source + ": bad Y4M header: " + what); };
    std::string_view text(line);
    if (!text.ends_with('\n')) throw bad("no end of line");
    text.remove_suffix(1);
    if (!text.starts_with(kY4mSignature)) throw bad("it does not begin with YUV4MPEG2");
    text.remove_prefix(std::string_view(kY4mSignature).size());
    // A bare signature passes here and fails further down for want of a width.
    if (!text.empty() && text.front() != ' ') throw bad("no space after YUV4MPEG2");
    if (!text.empty()) text.remove_prefix(1);
    // The search below would find the \r as well, but this message names the likely cause, a file
    // with Windows line ends.
    if (text.ends_with('\r')) throw bad("the line ends in \\r\\n; Y4M lines end in \\n alone");
    if (const auto at = find_control_character(text); at != std::string_view::npos) {
        // The newline is gone from the end of text, so this difference is what was cut from the
        // front. In "YUV4MPEG2 W176\x01 H144" that is 10, and at is 4, which gives byte 14 of the
        // line, counted from 0.
        const std::size_t offset = line.size() - 1 - text.size() + at;
        throw bad("control character " + escaped_character(text[at]) + " at byte " + std::to_string(offset));
    }

    Y4mHeader header;
    header.line = line;
    bool have_width = false, have_height = false;
    for (std::string_view field : split_fields(text)) {
        if (field.empty()) continue;  // tolerate doubled and trailing spaces
        const char tag = field.front();
        const std::string_view value = field.substr(1);
        switch (tag) {
            case 'W':
                if (!parse_number(value, header.geometry.width) || header.geometry.width == 0)
                    throw bad("width W" + printable(value) + " is not a positive number");
                have_width = true;
                break;
            case 'H':
                if (!parse_number(value, header.geometry.height) || header.geometry.height == 0)
                    throw bad("height H" + printable(value) + " is not a positive number");
                have_height = true;
                break;
            // Frame rate and aspect ratio are checked but not stored in fields of their own; they
            // live on in header.line.
            case 'F':
                if (!parse_ratio(value)) throw bad("frame rate F" + printable(value) + " is not of the form N:D");
                break;
            case 'A':
                if (!parse_ratio(value)) throw bad("aspect ratio A" + printable(value) + " is not of the form N:D");
                break;
            case 'I':
                // The length is tested first, since front() must not be called on an empty value.
                if (value.size() != 1 || std::string_view("ptbm?").find(value.front()) == std::string_view::npos)
                    throw bad("interlacing I" + printable(value) + " is not one of p, t, b, m, ?");
                header.interlacing = value.front();
                break;
            case 'C': {
                bool known = false;
                for (const auto& space : kColourSpaces) {
                    if (value == space.tag) {
                        header.geometry.chroma = space.chroma;
                        known = true;
                    }
                }
                // This leaves the switch; a break inside the loop above would have left only that
                // loop.
                if (known) break;
                ChromaLayout deep = ChromaLayout::k420;
                // Only tags missing from the plain table get here. A recognised tag with a depth
                // out of range gets a message about the depth, not about an unknown colour space.
                if (const uint32_t bits = deep_tag_bits(value, deep); bits != 0) {
                    if (bits < 9 || bits > ZANFOR_STREAM_MAX_BITS)
                        throw MediaError(source + ": C" + printable(value) + " has " + std::to_string(bits) +
                                         " bits per sample; 8 to 16 are taken (convert with ffmpeg -pix_fmt "
                                         "yuv420p16le, or yuv420p10le)");
                    header.geometry.chroma = deep;
                    header.geometry.bits = bits;
                    break;
                }
                throw MediaError(source + ": colour space C" + printable(value) + " is not supported (accepted: " +
                                accepted_colour_spaces() + ")");
            }
            case 'X':
                // Extensions pass through untouched; the range is read.
                if (value == "COLORRANGE=FULL") header.range = SampleRange::kFull;
                if (value == "COLORRANGE=LIMITED") header.range = SampleRange::kLimited;
                break;
            default:
                break;  // unknown tags are kept, as other readers do
        }
    }
    if (!have_width) throw bad("no width (W)");
    if (!have_height) throw bad("no height (H)");
    // Width, height and colour space may come in any order, so the geometry can be checked only
    // after the last field.
    check_geometry(header.geometry, source);
    return header;
}

SampleTraits y4m_frame_traits(const Y4mHeader& header, const std::string& frame_line) {
    SampleTraits traits;
    traits.bits = header.geometry.bits;
    traits.high_aligned = false;
    traits.range = header.range;
    char order = header.interlacing;
    // With 'm' each FRAME line tells its own interlacing, and a frame that says nothing counts as
    // progressive. For other values the frame line is not looked at.
    if (order == 'm') {
        order = 'p';
        std::string_view text(frame_line);
        if (text.ends_with('\n')) text.remove_suffix(1);
        for (std::string_view field : split_fields(text)) {
            if (field.size() < 2 || field.front() != 'I') continue;
            const char sampling = field.size() >= 3 ? field[2] : '?';
            const bool fields = sampling == 'i' || (sampling != 'p' && std::string_view("tTbB").find(field[1]) !=
                                                                           std::string_view::npos);
            order = fields ? (field[1] == 'b' || field[1] == 'B' ? 'b' : 't') : 'p';
        }
    }
    // Both 'p' and '?' leave the two flags false.
    traits.interlaced = order == 't' || order == 'b';
    traits.top_field_first = order == 't';
    return traits;
}

std::string check_y4m_frame_line(const std::string& line) {
    std::string_view text(line);
    if (!text.starts_with("FRAME")) return "missing FRAME marker";
    text.remove_prefix(5);
    if (!text.ends_with('\n')) return "FRAME line has no end of line";
    text.remove_suffix(1);
    if (text.ends_with('\r')) return "the FRAME line ends in \\r\\n; Y4M lines end in \\n alone";
    if (text.empty()) return {};
    // A longer word such as FRAMES is not the marker, so it gives the same problem as a missing
    // one.
    if (text.front() != ' ') return "missing FRAME marker";
    text.remove_prefix(1);
    for (std::string_view field : split_fields(text))
        if (field.empty()) return "empty parameter in the FRAME line";
    return {};
}

}  // namespace zanfor::media
