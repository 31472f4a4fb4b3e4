// SPDX-License-Identifier: BSD-2-Clause
// The one table of settings every host and the tool take their names,
// defaults, rules and messages from.
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "stream_limits.h"
#include "zanfor_stream.h"

namespace {

// In this and the four arrays below, the first text is what a user types and zanfor_setting_parse
// matches exactly, and the number is what lands in the settings field. kSettings keeps pointers
// into these arrays, so they need static storage.
constexpr std::array<ZanforSettingChoice, 2> kModes{{
    {"dark-curve", "Dark-region curve: deepens the shadows below a threshold", 1},
    {"black-stretch", "Black-level stretch: sets the black level, lifts the deepest shadows", 2},
}};
constexpr std::array<ZanforSettingChoice, 2> kActiveAreas{{
    {"full", "Whole frame", ZANFOR_ACTIVE_AREA_FULL},
    {"auto", "Inside letterbox or pillarbox bars", ZANFOR_ACTIVE_AREA_AUTO},
}};
constexpr std::array<ZanforSettingChoice, 2> kEdges{{
    {"whole", "Whole rows", ZANFOR_EDGES_WHOLE},
    {"library", "As the library: the last width mod 8 samples stay", ZANFOR_EDGES_LIBRARY},
}};
constexpr std::array<ZanforSettingChoice, 3> kRanges{{
    {"auto", "As the video says", ZANFOR_RANGE_AUTO},
    {"full", "Full (0 to 255)", ZANFOR_RANGE_FULL},
    {"limited", "Limited (16 to 235)", ZANFOR_RANGE_LIMITED},
}};
constexpr std::array<ZanforSettingChoice, 2> kLookahead{{
    {"off", "Off: earlier frames only, no delay", ZANFOR_LOOKAHEAD_OFF},
    {"on", "On: a window centred on each frame", ZANFOR_LOOKAHEAD_ON},
}};

// The minimum and maximum come from the choices themselves, so their order in the array is free.
// kModes gives low 1, high 2 and a count of 2.
template <std::size_t N>
constexpr ZanforSettingInfo choice(ZanforSettingId id, const char* name, const char* key, const char* label,
                                   const char* description, uint32_t default_value,
                                   const std::array<ZanforSettingChoice, N>& choices, const char* rule) {
    // Seeding from the first choice means a choice setting needs at least one entry.
    uint32_t low = choices[0].value, high = choices[0].value;
    for (const ZanforSettingChoice& c : choices) {
        low = c.value < low ? c.value : low;
        high = c.value > high ? c.value : high;
    }
    return ZanforSettingInfo{id,   name,          key,      label,         description, ZANFOR_SETTING_KIND_CHOICE,
                             low,  high,          default_value, static_cast<uint32_t>(N), choices.data(), rule};
}

// The one name serves as the key too, and the range starts at 0. A count of 0 with a null choices
// pointer makes the loops over choices pass integer settings by.
constexpr ZanforSettingInfo integer(ZanforSettingId id, const char* name, const char* label, const char* description,
                                    uint32_t maximum, uint32_t default_value, const char* rule) {
    return ZanforSettingInfo{id, name, name, label, description, ZANFOR_SETTING_KIND_INTEGER, 0, maximum,
                             default_value, 0, nullptr, rule};
}

// In ZanforSettingId order. The defaults are zanfor_stream_default_settings'.
constexpr std::array<ZanforSettingInfo, ZANFOR_SETTING_COUNT> kSettings{{
    choice(ZANFOR_SETTING_MODE, "mode", "mode", "Mode",
           "Both modes deepen the shadows and widen the contrast; neither brightens. dark-curve pulls the samples "
           "below a threshold taken from the frame's own brightness down a curve; black-stretch sets the black "
           "level of washed-out or foggy video and lifts the deepest shadows back.",
           2, kModes, "dark-curve or black-stretch (or 1, 2)"),
    integer(ZANFOR_SETTING_STRENGTH, "strength", "Strength", "How strongly the mode acts: 0 leaves the video as it is.",
            10, 5, "0 (no change) to 10"),
    integer(ZANFOR_SETTING_SMOOTH, "smooth", "Smoothing (frames)",
            "The window, in frames, over which each frame's parameters are smoothed within its scene; 0 judges "
            "every frame alone.",
            ZANFOR_STREAM_MAX_SMOOTH, 0, "a whole number of frames from 0 (off) to 250"),
    choice(ZANFOR_SETTING_ACTIVE_AREA, "active-area", "active_area", "Active area",
           "Judge and enhance the whole frame, or only the picture inside steady near-black bars.",
           ZANFOR_ACTIVE_AREA_FULL, kActiveAreas, "full or auto"),
    choice(ZANFOR_SETTING_EDGES, "edges", "edges", "Row edges",
           "whole gives the last width mod 8 samples of each row the frame's map too; library leaves them as the "
           "library does.",
           ZANFOR_EDGES_WHOLE, kEdges, "whole or library"),
    choice(ZANFOR_SETTING_RANGE, "range", "range", "Luma range",
           "Limited-range video (black 16, white 235) is judged as its full-range equivalent and kept within "
           "16 to 235; auto takes the range the video is tagged with.",
           ZANFOR_RANGE_AUTO, kRanges, "auto, full or limited"),
    choice(ZANFOR_SETTING_LOOKAHEAD, "lookahead", "lookahead", "Look-ahead",
           "Smooth over a window centred on each frame, which delays the output by half the window; off uses "
           "earlier frames only, for live video.",
           ZANFOR_LOOKAHEAD_OFF, kLookahead, "off or on"),
}};

// The lookups use an id directly as an index into kSettings, so an entry out of place would apply
// another setting's rule. This stops the build instead.
static_assert([] {
    for (std::size_t i = 0; i < kSettings.size(); ++i)
        if (kSettings[i].id != static_cast<ZanforSettingId>(i)) return false;
    return true;
}());

// Gives one uint32_t view of fields of different types, so that the functions below can loop over
// the table. An unknown id gives null, which the callers dereference untested: they pass ids from
// the table or check the range first.
uint32_t* field_of(ZanforStreamSettings& s, uint32_t id) {
    // The casts below read and write an enum field as a uint32_t. With an enum of another size, a
    // write would miss part of the field or spill into the next one.
    static_assert(sizeof(ZanforActiveArea) == sizeof(uint32_t) && sizeof(ZanforEdges) == sizeof(uint32_t) &&
                  sizeof(ZanforRange) == sizeof(uint32_t) && sizeof(ZanforLookahead) == sizeof(uint32_t));
    switch (id) {
        case ZANFOR_SETTING_MODE: return &s.mode;
        case ZANFOR_SETTING_STRENGTH: return &s.strength;
        case ZANFOR_SETTING_SMOOTH: return &s.smooth_frames;
        case ZANFOR_SETTING_ACTIVE_AREA: return reinterpret_cast<uint32_t*>(&s.active_area);
        case ZANFOR_SETTING_EDGES: return reinterpret_cast<uint32_t*>(&s.edges);
        case ZANFOR_SETTING_RANGE: return reinterpret_cast<uint32_t*>(&s.range);
        case ZANFOR_SETTING_LOOKAHEAD: return reinterpret_cast<uint32_t*>(&s.lookahead);
        default: return nullptr;
    }
}

// Integers are tested against the range, choices against the listed values, so a number in a gap
// between two choices is refused even though it lies within minimum and maximum.
bool value_allowed(const ZanforSettingInfo& info, uint32_t value) {
    if (info.kind == ZANFOR_SETTING_KIND_INTEGER) return value >= info.minimum && value <= info.maximum;
    for (uint32_t i = 0; i < info.choice_count; ++i)
        if (info.choices[i].value == value) return true;
    return false;
}

// Accepts digits only: no sign, space or empty text. Nine digits reach at most 999999999, which
// fits in 32 bits, so the sum cannot overflow. Leading zeros count towards the nine. On failure
// *value is left alone.
bool whole_number(const char* text, uint32_t* value) {
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > 9 || std::strspn(text, "0123456789") != length) return false;
    uint32_t n = 0;
    // "250" builds up as 2, 25, 250.
    for (std::size_t i = 0; i < length; ++i) n = n * 10 + static_cast<uint32_t>(text[i] - '0');
    *value = n;
    return true;
}

// The text as it can be shown: at most 40 characters, control and
// non-ASCII bytes as '?'.
void printable(const char* text, char (&out)[44]) {
    std::size_t i = 0;
    for (; text[i] != '\0' && i < 40; ++i) {
        // Each byte is judged alone, so a UTF-8 character of three bytes shows as three '?'.
        const auto c = static_cast<unsigned char>(text[i]);
        out[i] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    // The dots appear only if text was left over: exactly 40 characters are shown whole. The
    // longest result is 40 + 3 dots + the terminator, which fills all 44 bytes.
    if (text[i] != '\0') {
        out[i++] = '.';
        out[i++] = '.';
        out[i++] = '.';
    }
    out[i] = '\0';
}

}  // namespace

extern "C" {

void zanfor_stream_default_settings(ZanforStreamSettings* settings) {
    if (settings == nullptr) return;
    *settings = ZanforStreamSettings{};
    // The defaults are written from the same table that the check reads, so a default changed
    // there needs no change here.
    for (const ZanforSettingInfo& info : kSettings) *field_of(*settings, info.id) = info.default_value;
}

// Returns null when every setting is allowed, otherwise a static message for the first bad one in
// id order: a strength of 11 beside a bad range reports the strength.
const char* zanfor_stream_check_settings(const ZanforStreamSettings* settings) {
    // Indexed by setting id, so the order must follow kSettings. A message left out at the end
    // would be a null pointer, which callers would read as acceptance. The limits are spelled out
    // in the text and must be changed along with the table.
    static constexpr std::array<const char*, ZANFOR_SETTING_COUNT> kMessages{{
        "mode: use 1 (dark-curve) or 2 (black-stretch)",
        "strength: use 0 (no change) to 10",
        "smooth: use 0 (off) to 250 frames",
        "active area: use full or auto",
        "edges: use whole or library",
        "range: use auto, full or limited",
        "lookahead: use off or on",
    }};
    if (settings == nullptr) return "settings: none given";
    for (const ZanforSettingInfo& info : kSettings)
        if (!value_allowed(info, zanfor_setting_get(settings, info.id))) return kMessages[info.id];
    return nullptr;
}

// The pointer leads into the static table, so it stays valid and the caller must not free it.
const ZanforSettingInfo* zanfor_setting_info(uint32_t id) { return id < kSettings.size() ? &kSettings[id] : nullptr; }

// Either spelling is found, for instance "active-area" or "active_area"; the match is exact and
// case-sensitive.
const ZanforSettingInfo* zanfor_setting_find(const char* name) {
    if (name == nullptr) return nullptr;
    for (const ZanforSettingInfo& info : kSettings)
        if (std::strcmp(name, info.name) == 0 || std::strcmp(name, info.key) == 0) return &info;
    return nullptr;
}

// The 0 returned for null settings or an unknown id is also a valid strength, so it does not by
// itself tell a caller that the request failed.
uint32_t zanfor_setting_get(const ZanforStreamSettings* settings, uint32_t id) {
    if (settings == nullptr || id >= kSettings.size()) return 0;
    // The copy also lets field_of, which takes a mutable struct, serve const settings.
    ZanforStreamSettings copy;
    std::memcpy(&copy, settings, sizeof copy);  // a stray enum value is read as the integer it is
    return *field_of(copy, id);
}

// Returns 0 when the value was stored and 1 when it was refused, in which case the field keeps its
// old value. The id is tested before it indexes the table.
int zanfor_setting_set(ZanforStreamSettings* settings, uint32_t id, uint32_t value) {
    if (settings == nullptr || id >= kSettings.size() || !value_allowed(kSettings[id], value)) return 1;
    *field_of(*settings, id) = value;
    return 0;
}

// Integer settings have no choices, so they give null here, as does a value that no choice holds.
const char* zanfor_setting_value_name(uint32_t id, uint32_t value) {
    if (id >= kSettings.size()) return nullptr;
    const ZanforSettingInfo& info = kSettings[id];
    for (uint32_t i = 0; i < info.choice_count; ++i)
        if (info.choices[i].value == value) return info.choices[i].name;
    return nullptr;
}

// Returns 0 and writes *value only on success. Failure returns 1 with the reason in message, which
// may be null if the caller does not want it.
int zanfor_setting_parse(uint32_t id, const char* text, uint32_t* value, char* message, size_t message_size) {
    // Cleared before anything can return, so success, an unknown id and a null value pointer leave
    // an empty string rather than stale text.
    if (message != nullptr && message_size > 0) message[0] = '\0';
    if (id >= kSettings.size() || value == nullptr) return 1;
    const ZanforSettingInfo& info = kSettings[id];
    if (text != nullptr) {
        uint32_t number = 0;
        if (info.kind == ZANFOR_SETTING_KIND_INTEGER) {
            // Both tests are needed: "251" is a whole number but lies outside the smoothing range,
            // and goes on to the message below.
            if (whole_number(text, &number) && value_allowed(info, number)) {
                *value = number;
                return 0;
            }
        } else {
            for (uint32_t i = 0; i < info.choice_count; ++i) {
                if (std::strcmp(text, info.choices[i].name) == 0) {
                    *value = info.choices[i].value;
                    return 0;
                }
            }
            // Modes are also known by their numbers.
            if (id == ZANFOR_SETTING_MODE && whole_number(text, &number) && value_allowed(info, number)) {
                *value = number;
                return 0;
            }
        }
    }
    // Null text arrives here too and is shown as empty. snprintf cuts the message to message_size
    // and still terminates it. Strength "11" gives: invalid strength '11': use 0 (no change) to
    // 10.
    if (message != nullptr && message_size > 0) {
        char shown[44];
        printable(text != nullptr ? text : "", shown);
        std::snprintf(message, message_size, "invalid %s '%s': use %s", info.name, shown, info.rule);
    }
    return 1;
}

// Here 1 means yes, unlike the setters above, where 0 is success. It is the same size test that
// plane_refused applies to a pushed plane.
int zanfor_stream_size_accepted(uint32_t width, uint32_t height) {
    return zanfor::stream::size_accepted(width, height) ? 1 : 0;
}

}  // extern "C"
