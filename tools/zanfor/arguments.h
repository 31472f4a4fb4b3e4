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

namespace zanfor::cli {

// What enhance, inspect and compare use when --mode or --strength is not
// given, as the GStreamer element does: black-stretch at strength 5.
inline constexpr uint32_t kDefaultMode = 2;
inline constexpr uint32_t kDefaultStrength = 5;

struct Arguments {
    std::vector<std::string> operands;
    std::map<std::string, std::string> values;  // option name without dashes -> value
    std::set<std::string> flags;

    bool has(const std::string& name) const { return values.count(name) || flags.count(name); }
    std::optional<std::string> value(const std::string& name) const;
};

// Throws UsageError for an unknown option or a missing value. "-h" is
// "--help" and "-q" is "--quiet".
Arguments parse_arguments(const std::vector<std::string>& args, const std::set<std::string>& value_options,
                          const std::set<std::string>& flag_options);

// "dark-curve" or "1" -> 1, "black-stretch" or "2" -> 2.
uint32_t parse_mode(const std::string& text);
// A whole number from 0 to 10.
uint32_t parse_strength(const std::string& text);
// "WxH".
std::pair<uint32_t, uint32_t> parse_size(const std::string& text);
// A whole number, for option name.
uint64_t parse_count(const std::string& text, const std::string& name);

// The raw layout of --size and --format, if either is given.
std::optional<RawLayout> raw_layout(const Arguments& arguments);

// --strength, or fallback when it is not given.
uint32_t strength_or(const Arguments& arguments, uint32_t fallback);

}  // namespace zanfor::cli
