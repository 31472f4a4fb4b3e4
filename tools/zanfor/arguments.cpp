// SPDX-License-Identifier: BSD-2-Clause
#include "arguments.h"

#include <algorithm>
#include <charconv>

#include "printable_text.h"
#include "raw_yuv.h"
#include "tool_error.h"

namespace zanfor::cli {
namespace {

// Sorts command-line words into operands, option values and flags, then converts the stored text
// into settings, sizes, counts, times and raw layouts. parse_arguments() knows only the two sets
// of names its caller accepts and does not judge values; the typed parsers do that afterwards and
// throw UsageError quoting the text. all_digits() guards their number conversions: it refuses
// signs, spaces and empty text, and its limit of 18 digits keeps std::stoull within 64 bits.
bool all_digits(const std::string& text) {
    if (text.empty() || text.size() > 18) return false;
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::string> Arguments::value(const std::string& name) const {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

Arguments parse_arguments(const std::vector<std::string>& args, const std::set<std::string>& value_options,
                          const std::set<std::string>& flag_options) {
    Arguments result;
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (options_done || arg == "-" || !arg.starts_with("-")) {
            result.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        // Short forms are replaced before the lookup, so callers list only the long names. The
        // whole word must match: "-f=x" is refused as unknown.
        if (arg == "-h") arg = "--help";
        if (arg == "-q") arg = "--quiet";
        if (arg == "-f") arg = "--container";
        if (!arg.starts_with("--")) throw UsageError("unknown option '" + printable(arg) + "'");
        std::string name = arg.substr(2);
        std::optional<std::string> inline_value;
        // Splits at the first equals sign, so "--name=a=b" has the value "a=b", and "--name="
        // gives an empty value rather than a missing one.
        if (const auto equals = name.find('='); equals != std::string::npos) {
            inline_value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (value_options.contains(name)) {
            if (!inline_value) {
                if (i + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
                // Takes the next word whatever it looks like, even one that starts with a dash,
                // and moves i past it so that it is not parsed again.
                inline_value = args[++i];
            }
            result.values[name] = *inline_value;
            result.sequence.emplace_back(name, *inline_value);
        } else if (flag_options.contains(name)) {
            if (inline_value) throw UsageError("option --" + name + " takes no value");
            result.flags.insert(name);
        } else {
            throw UsageError("unknown option '--" + printable(name) + "'");
        }
    }
    return result;
}

uint32_t setting_default(ZanforSettingId id) { return zanfor_setting_info(id)->default_value; }

// Accepts what zanfor_setting_parse() reports with 0. The error text takes name and rule from the
// setting's own description, so it follows the stream layer.
uint32_t parse_setting(ZanforSettingId id, const std::string& text) {
    uint32_t value = 0;
    // A NUL would end the text early for the stream layer.
    if (text.find('\0') == std::string::npos && zanfor_setting_parse(id, text.c_str(), &value, nullptr, 0) == 0)
        return value;
    const ZanforSettingInfo* info = zanfor_setting_info(id);
    throw UsageError("invalid --" + std::string(info->name) + " '" + printable(text) + "': use " + info->rule);
}

uint32_t parse_mode(const std::string& text) { return parse_setting(ZANFOR_SETTING_MODE, text); }

uint32_t parse_strength(const std::string& text) { return parse_setting(ZANFOR_SETTING_STRENGTH, text); }

std::pair<uint32_t, uint32_t> parse_size(const std::string& text) {
    const auto x = text.find('x');
    if (x != std::string::npos) {
        const std::string width = text.substr(0, x), height = text.substr(x + 1);
        // Nine digits fit in uint32_t. A second 'x' ends up in height and fails the digit test.
        // Zero passes, so the range is left to the caller.
        if (all_digits(width) && all_digits(height) && width.size() <= 9 && height.size() <= 9)
            return {static_cast<uint32_t>(std::stoul(width)), static_cast<uint32_t>(std::stoul(height))};
    }
    throw UsageError("invalid --size '" + printable(text) + "': use WIDTHxHEIGHT, for example 1920x1080");
}

uint64_t parse_count(const std::string& text, const std::string& name) {
    if (!all_digits(text)) throw UsageError("invalid --" + name + " '" + printable(text) + "': use a whole number");
    return std::stoull(text);
}

double parse_seconds(const std::string& text) {
    const auto dot = text.find('.');
    // Without a dot, find() returns npos and substr() takes the whole text, so "12" is read as
    // "12.0". Both parts need digits: ".5" and "12." are refused, as are signs and exponents.
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "0" : text.substr(dot + 1);
    if (!all_digits(whole) || !all_digits(fraction) || whole.size() > 9)
        throw UsageError("invalid --time '" + printable(text) + "': use seconds, for example 12 or 1.5");
    return std::stod(whole + "." + fraction);
}

std::optional<RawLayout> raw_layout(const Arguments& arguments) {
    const auto size = arguments.value("size");
    const auto format = arguments.value("format");
    if (!size && !format) return std::nullopt;
    // A size alone is enough and leaves the format at the default of RawLayout; a format alone
    // cannot describe a picture.
    if (!size) throw UsageError("--format needs --size WxH as well (raw input)");
    RawLayout layout;
    std::tie(layout.width, layout.height) = parse_size(*size);
    if (format) {
        const auto named = parse_raw_format(*format);
        if (!named) throw UsageError("invalid --format '" + printable(*format) + "': use one of " + raw_format_names());
        layout.format = *named;
    }
    return layout;
}

uint32_t strength_or(const Arguments& arguments, uint32_t fallback) {
    const auto text = arguments.value("strength");
    // The fallback is returned unchecked; only text from the command line goes through the
    // setting's rules.
    return text ? parse_strength(*text) : fallback;
}

}  // namespace zanfor::cli
