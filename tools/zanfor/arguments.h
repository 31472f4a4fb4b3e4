// SPDX-License-Identifier: BSD-2-Clause
// Command-line parsing: options anywhere among the operands, "--name value"
// or "--name=value", "--" ends the options, "-" is an operand. The typed
// parsers check each value the way the tool, not the library, wants it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tool_error.h"
#include "zanfor_media.h"
#include "zanfor_stream.h"

// The --format line of the commands' usage texts.
#define ZANFOR_RAW_FORMAT_USAGE                                                              \
    "  --format F        raw layout: yuv420p (default), yuvj420p, nv12, nv21, yuv422p,\n"    \
    "                    yuvj422p, yuv411p, yuv444p, yuvj444p, yuva444p, gray; deeper:\n"   \
    "                    yuv420p10le, yuv420p12le, yuv420p16le, p010le, p012le, p016le,\n"  \
    "                    yuv422p10le (12le, 16le), p210le, yuv444p10le (12le, 16le),\n"    \
    "                    p410le, gray10le, gray12le, gray14le, gray16le\n"

namespace zanfor::cli {

// The stream layer's default of a setting.
uint32_t setting_default(ZanforSettingId id);

// What enhance, inspect and compare use when --mode or --strength is not
// given, as every host does.
inline const uint32_t kDefaultMode = setting_default(ZANFOR_SETTING_MODE);
inline const uint32_t kDefaultStrength = setting_default(ZANFOR_SETTING_STRENGTH);

struct Arguments {
    std::vector<std::string> operands;
    std::map<std::string, std::string> values;  // option name without dashes -> value (the last given)
    std::vector<std::pair<std::string, std::string>> sequence;  // every value, in order, for repeatable options
    std::set<std::string> flags;

    bool has(const std::string& name) const { return values.count(name) || flags.count(name); }
    std::optional<std::string> value(const std::string& name) const;
};

// Throws UsageError for an unknown option or a missing value. "-h" is
// "--help", "-q" is "--quiet" and "-f" is "--container".
Arguments parse_arguments(const std::vector<std::string>& args, const std::set<std::string>& value_options,
                          const std::set<std::string>& flag_options);

// The value of --NAME for one setting, read by the stream layer's rules;
// throws UsageError("invalid --NAME 'TEXT': use RULE") for text it refuses.
uint32_t parse_setting(ZanforSettingId id, const std::string& text);
uint32_t parse_mode(const std::string& text);
uint32_t parse_strength(const std::string& text);
// "WxH".
std::pair<uint32_t, uint32_t> parse_size(const std::string& text);
// A whole number, for option name.
uint64_t parse_count(const std::string& text, const std::string& name);

// A time in seconds: "12", "1.5".
double parse_seconds(const std::string& text);

// The raw layout of --size and --format, if either is given.
std::optional<RawLayout> raw_layout(const Arguments& arguments);

// --strength, or fallback when it is not given.
uint32_t strength_or(const Arguments& arguments, uint32_t fallback);

}  // namespace zanfor::cli
