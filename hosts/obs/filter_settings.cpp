// SPDX-License-Identifier: BSD-2-Clause
#include "filter_settings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace zanfor_obs {
namespace {

// The settings the filter offers, in the dialog's order, under the
// vocabulary's keys (with underscores). Look-ahead is not among them: OBS
// shows every frame as soon as the filter returns it.
constexpr std::array<ZanforSettingId, 6> offered{
    ZANFOR_SETTING_MODE,        ZANFOR_SETTING_STRENGTH, ZANFOR_SETTING_SMOOTH,
    ZANFOR_SETTING_ACTIVE_AREA, ZANFOR_SETTING_EDGES,    ZANFOR_SETTING_RANGE,
};

// Dereferences the lookup with no null check, so the id must be one the vocabulary knows; the
// callers here pass only ids taken from offered.
const ZanforSettingInfo &info_of(ZanforSettingId id)
{
    return *zanfor_setting_info(id);
}

// "mode, strength, smooth, active_area, edges, range"
std::string offered_keys()
{
    std::string keys;
    for (const ZanforSettingId id : offered)
        keys += (keys.empty() ? "" : ", ") + std::string(info_of(id).key);
    return keys;
}

bool is_offered(std::string_view key)
{
    return std::ranges::any_of(offered, [&](ZanforSettingId id) { return key == info_of(id).key; });
}

// The stored value as text, as a scene file or a script may have set it.
std::string stored_text(obs_data_t *settings, const ZanforSettingInfo &info)
{
    // An integer is turned into text so that read_settings can put both kinds through the same
    // parser: a stored 7 becomes "7".
    if (info.kind == ZANFOR_SETTING_KIND_INTEGER)
        return std::to_string(obs_data_get_int(settings, info.key));
    const char *text = obs_data_get_string(settings, info.key);
    return text != nullptr ? text : "";
}

} // namespace

void set_default_settings(obs_data_t *settings)
{
    for (const ZanforSettingId id : offered) {
        const ZanforSettingInfo &info = info_of(id);
        // A choice's default is stored under its value name, not its number, because the dialog's
        // list holds strings and read_settings parses names.
        if (info.kind == ZANFOR_SETTING_KIND_INTEGER)
            obs_data_set_default_int(settings, info.key, info.default_value);
        else
            obs_data_set_default_string(settings, info.key,
                                        zanfor_setting_value_name(id, info.default_value));
    }
}

obs_properties_t *make_properties()
{
    obs_properties_t *props = obs_properties_create();
    for (const ZanforSettingId id : offered) {
        const ZanforSettingInfo &info = info_of(id);
        obs_property_t *property;
        if (info.kind == ZANFOR_SETTING_KIND_INTEGER) {
            property = obs_properties_add_int_slider(props, info.key, info.label, static_cast<int>(info.minimum),
                                                     static_cast<int>(info.maximum), 1);
        } else {
            property = obs_properties_add_list(props, info.key, info.label, OBS_COMBO_TYPE_LIST,
                                               OBS_COMBO_FORMAT_STRING);
            // The label is what the dialog shows; the name is what gets stored and later parsed.
            for (uint32_t c = 0; c < info.choice_count; ++c)
                obs_property_list_add_string(property, info.choices[c].label, info.choices[c].name);
        }
        obs_property_set_long_description(property, info.description);
    }
    return props;
}

ZanforStreamSettings read_settings(obs_data_t *settings)
{
    // obs_data_item_next releases the item it leaves and sets the pointer to null after the last
    // one, so the loop must run to its end: leaving early would keep a reference. A key that is
    // not offered is only logged; its value is not read.
    for (obs_data_item_t *item = obs_data_first(settings); item != nullptr; obs_data_item_next(&item)) {
        const char *key = obs_data_item_get_name(item);
        if (key != nullptr && !is_offered(key))
            blog(LOG_WARNING, "[zanfor-obs] unknown setting \"%s\": the settings are %s", key,
                 offered_keys().c_str());
    }
    ZanforStreamSettings read;
    // Starting from the defaults lets an offered setting keep its default when its value is
    // refused below, and covers the settings that are not offered.
    zanfor_stream_default_settings(&read);
    for (const ZanforSettingId id : offered) {
        const ZanforSettingInfo &info = info_of(id);
        const std::string text = stored_text(settings, info);
        uint32_t value = 0;
        char message[160];
        // Zero means accepted. Strength runs from 0 to 10 with default 5, so a stored 12 is
        // refused, zanfor_setting_set is skipped and read keeps 5.
        if (zanfor_setting_parse(id, text.c_str(), &value, message, sizeof message) == 0) {
            zanfor_setting_set(&read, id, value);
        } else {
            // The temporary string from std::to_string lives until the blog call ends, so its
            // c_str() is still valid while the line is formatted.
            blog(LOG_WARNING, "[zanfor-obs] %s (%s takes its default, %s)", message, info.key,
                 info.kind == ZANFOR_SETTING_KIND_INTEGER
                     ? std::to_string(info.default_value).c_str()
                     : zanfor_setting_value_name(id, info.default_value));
        }
    }
    return read;
}

} // namespace zanfor_obs
