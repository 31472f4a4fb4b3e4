// SPDX-License-Identifier: BSD-2-Clause
#include "filter_settings.h"

#include "zanfor_rizazeridez.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace zanfor_obs {
namespace {

// One named value of a list setting: what OBS stores, the text the dialog
// shows (a key of data/locale/*.ini) and what the stream layer takes.
struct Choice {
    const char *value;
    const char *label;
    uint32_t code;
};

constexpr Choice modes[] = {
    {"black-stretch", "Mode.BlackStretch", ENHANCE_MODE_BLACK_STRETCH},
    {"dark-curve", "Mode.DarkCurve", ENHANCE_MODE_DARK_CURVE},
};
constexpr Choice active_areas[] = {
    {"full", "ActiveArea.Full", ZANFOR_ACTIVE_AREA_FULL},
    {"auto", "ActiveArea.Auto", ZANFOR_ACTIVE_AREA_AUTO},
};
constexpr Choice edges[] = {
    {"whole", "Edges.Whole", ZANFOR_EDGES_WHOLE},
    {"library", "Edges.Library", ZANFOR_EDGES_LIBRARY},
};

constexpr const char *key_mode = "mode";
constexpr const char *key_strength = "strength";
constexpr const char *key_smooth = "smooth";
constexpr const char *key_active_area = "active_area";
constexpr const char *key_edges = "edges";

ZanforStreamSettings stream_defaults()
{
    ZanforStreamSettings defaults;
    zanfor_stream_default_settings(&defaults);
    return defaults;
}

const char *value_of(std::span<const Choice> choices, uint32_t code)
{
    for (const Choice &choice : choices) {
        if (choice.code == code)
            return choice.value;
    }
    return choices.front().value;
}

uint32_t code_of(std::span<const Choice> choices, const char *value, uint32_t fallback)
{
    for (const Choice &choice : choices) {
        if (value && std::string_view(value) == choice.value)
            return choice.code;
    }
    return fallback;
}

uint32_t clamped(long long value, uint32_t high)
{
    return static_cast<uint32_t>(std::clamp<long long>(value, 0, high));
}

void add_list(obs_properties_t *props, const char *key, const char *label,
              std::span<const Choice> choices)
{
    obs_property_t *list = obs_properties_add_list(props, key, obs_module_text(label),
                                                   OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    for (const Choice &choice : choices)
        obs_property_list_add_string(list, obs_module_text(choice.label), choice.value);
}

} // namespace

void set_default_settings(obs_data_t *settings)
{
    const ZanforStreamSettings defaults = stream_defaults();
    obs_data_set_default_string(settings, key_mode, value_of(modes, defaults.mode));
    obs_data_set_default_int(settings, key_strength, defaults.strength);
    obs_data_set_default_int(settings, key_smooth, defaults.smooth_frames);
    obs_data_set_default_string(settings, key_active_area,
                                value_of(active_areas, defaults.active_area));
    obs_data_set_default_string(settings, key_edges, value_of(edges, defaults.edges));
}

obs_properties_t *make_properties()
{
    obs_properties_t *props = obs_properties_create();
    add_list(props, key_mode, "Mode", modes);
    obs_properties_add_int_slider(props, key_strength, obs_module_text("Strength"), 0,
                                  ENHANCE_STRENGTH_MAX, 1);
    obs_property_t *smooth = obs_properties_add_int(props, key_smooth, obs_module_text("Smooth"),
                                                    0, ZANFOR_STREAM_MAX_SMOOTH, 1);
    obs_property_int_set_suffix(smooth, obs_module_text("Smooth.Suffix"));
    obs_property_set_long_description(smooth, obs_module_text("Smooth.Description"));
    add_list(props, key_active_area, "ActiveArea", active_areas);
    add_list(props, key_edges, "Edges", edges);
    return props;
}

ZanforStreamSettings read_settings(obs_data_t *settings)
{
    const ZanforStreamSettings defaults = stream_defaults();
    ZanforStreamSettings read = defaults;
    read.mode = code_of(modes, obs_data_get_string(settings, key_mode), defaults.mode);
    read.strength = clamped(obs_data_get_int(settings, key_strength), ENHANCE_STRENGTH_MAX);
    read.smooth_frames = clamped(obs_data_get_int(settings, key_smooth), ZANFOR_STREAM_MAX_SMOOTH);
    read.active_area = static_cast<ZanforActiveArea>(
        code_of(active_areas, obs_data_get_string(settings, key_active_area), defaults.active_area));
    read.edges = static_cast<ZanforEdges>(
        code_of(edges, obs_data_get_string(settings, key_edges), defaults.edges));
    return read;
}

} // namespace zanfor_obs
