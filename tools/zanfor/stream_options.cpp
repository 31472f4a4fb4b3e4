// SPDX-License-Identifier: BSD-2-Clause
#include "stream_options.h"

#include <array>

#include "tool_error.h"

namespace zanfor::cli {

namespace {

// The settings that are options of their own (mode and strength are each
// command's).
constexpr std::array<ZanforSettingId, 5> kStreamOptionIds{
    ZANFOR_SETTING_SMOOTH, ZANFOR_SETTING_ACTIVE_AREA, ZANFOR_SETTING_EDGES, ZANFOR_SETTING_RANGE,
    ZANFOR_SETTING_LOOKAHEAD};

}  // namespace

ZanforStreamSettings default_stream_settings() {
    ZanforStreamSettings settings;
    zanfor_stream_default_settings(&settings);
    // Set after the library call, which fills the whole struct and would undo it.
    settings.lookahead = ZANFOR_LOOKAHEAD_ON;
    return settings;
}

std::set<std::string> stream_option_names() {
    std::set<std::string> names;
    // Reads the same id table as stream_options, so an option added there is both accepted by the
    // parser and applied.
    for (const ZanforSettingId id : kStreamOptionIds) names.insert(zanfor_setting_info(id)->name);
    return names;
}

StreamOptions stream_options(const Arguments& arguments) {
    StreamOptions options;
    for (const ZanforSettingId id : kStreamOptionIds) {
        // An option that was not given keeps the value options.values began with, from
        // default_stream_settings; here that means look-ahead on.
        if (const auto text = arguments.value(zanfor_setting_info(id)->name))
            zanfor_setting_set(&options.values, id, parse_setting(id, *text));
    }
    return options;
}

}  // namespace zanfor::cli
