// SPDX-License-Identifier: BSD-2-Clause
// The settings every host takes its names from: the table agrees with the
// settings struct and its defaults, and text is read or refused by rule.
#include <gtest/gtest.h>

#include <string>

#include "zanfor_stream.h"

namespace {

// Three sources are held against one another: the literal defaults written here, the struct that
// zanfor_stream_default_settings fills, and the table's default_value and maximum. A changed
// default has to change in all of them.
TEST(SettingsVocabulary, TableMatchesTheDefaultsAndTheirRules) {
    ZanforStreamSettings defaults;
    zanfor_stream_default_settings(&defaults);
    EXPECT_EQ(defaults.mode, 2u);
    EXPECT_EQ(defaults.strength, 5u);
    EXPECT_EQ(defaults.smooth_frames, 0u);
    EXPECT_EQ(defaults.active_area, ZANFOR_ACTIVE_AREA_FULL);
    EXPECT_EQ(defaults.edges, ZANFOR_EDGES_WHOLE);
    EXPECT_EQ(defaults.range, ZANFOR_RANGE_AUTO);
    EXPECT_EQ(defaults.lookahead, ZANFOR_LOOKAHEAD_OFF);
    // Ids run from 0 without gaps, so a new setting is covered by this loop as soon as the count
    // grows.
    for (uint32_t id = 0; id < ZANFOR_SETTING_COUNT; ++id) {
        const ZanforSettingInfo* info = zanfor_setting_info(id);
        ASSERT_NE(info, nullptr);
        SCOPED_TRACE(info->name);
        EXPECT_EQ(zanfor_setting_get(&defaults, id), info->default_value);
        // Pointers are compared, not contents: the name and the key must both lead to the very
        // entry that the id gives.
        EXPECT_EQ(zanfor_setting_find(info->name), info);
        EXPECT_EQ(zanfor_setting_find(info->key), info);
        // A fresh copy per id keeps the other settings at their defaults, so a refusal can come
        // from this setting alone.
        ZanforStreamSettings s = defaults;
        EXPECT_EQ(zanfor_setting_set(&s, id, info->maximum + 1), 1) << "one past the rule";
        EXPECT_EQ(zanfor_setting_get(&s, id), info->default_value);
        EXPECT_EQ(zanfor_setting_set(&s, id, info->maximum), 0);
        // Null means accepted, which ties the table's maximum to the separate check of the whole
        // struct.
        EXPECT_EQ(zanfor_stream_check_settings(&s), nullptr);
    }
    EXPECT_EQ(zanfor_setting_info(ZANFOR_SETTING_COUNT), nullptr);
    // A longer word that merely starts with a setting's name must not match.
    EXPECT_EQ(zanfor_setting_find("smoothing"), nullptr);
    EXPECT_STREQ(zanfor_setting_find("active_area")->name, "active-area");
}

TEST(SettingsVocabulary, TextIsReadOrRefusedNamingTheRule) {
    // The value column counts where status is 0. 4294967297 is 2^32 + 1, which would wrap to an
    // acceptable 1 if it were cut to 32 bits. The newline in "tv\n" must come back as '?' in the
    // message.
    const struct {
        ZanforSettingId id;
        const char* text;
        int status;
        uint32_t value;
        const char* message;
    } cases[] = {
        {ZANFOR_SETTING_MODE, "dark-curve", 0, 1, ""},
        {ZANFOR_SETTING_MODE, "2", 0, 2, ""},
        {ZANFOR_SETTING_MODE, "3", 1, 0, "invalid mode '3': use dark-curve or black-stretch (or 1, 2)"},
        {ZANFOR_SETTING_MODE, "Dark-Curve", 1, 0, "invalid mode 'Dark-Curve': use dark-curve or black-stretch (or 1, 2)"},
        {ZANFOR_SETTING_STRENGTH, "10", 0, 10, ""},
        {ZANFOR_SETTING_STRENGTH, "11", 1, 0, "invalid strength '11': use 0 (no change) to 10"},
        {ZANFOR_SETTING_STRENGTH, "-1", 1, 0, "invalid strength '-1': use 0 (no change) to 10"},
        {ZANFOR_SETTING_STRENGTH, "", 1, 0, "invalid strength '': use 0 (no change) to 10"},
        {ZANFOR_SETTING_SMOOTH, "250", 0, 250, ""},
        {ZANFOR_SETTING_SMOOTH, "4294967297", 1, 0,
         "invalid smooth '4294967297': use a whole number of frames from 0 (off) to 250"},
        {ZANFOR_SETTING_ACTIVE_AREA, "auto", 0, ZANFOR_ACTIVE_AREA_AUTO, ""},
        {ZANFOR_SETTING_EDGES, "library", 0, ZANFOR_EDGES_LIBRARY, ""},
        {ZANFOR_SETTING_EDGES, "1", 1, 0, "invalid edges '1': use whole or library"},
        {ZANFOR_SETTING_RANGE, "limited", 0, ZANFOR_RANGE_LIMITED, ""},
        {ZANFOR_SETTING_RANGE, "tv\n", 1, 0, "invalid range 'tv?': use auto, full or limited"},
        {ZANFOR_SETTING_LOOKAHEAD, "on", 0, ZANFOR_LOOKAHEAD_ON, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The 99 must survive a refusal, which shows that a failed parse leaves the caller's value
        // alone.
        uint32_t value = 99;
        char message[160];
        EXPECT_EQ(zanfor_setting_parse(c.id, c.text, &value, message, sizeof message), c.status);
        EXPECT_EQ(value, c.status == 0 ? c.value : 99u);
        // The buffer starts uninitialised, so a successful parse must still write an empty string.
        EXPECT_STREQ(message, c.message);
    }
    // A short buffer gets a cut, terminated message.
    uint32_t value = 0;
    // Eight bytes hold the seven letters of "invalid" and the terminator.
    char tiny[8];
    EXPECT_EQ(zanfor_setting_parse(ZANFOR_SETTING_MODE, "x", &value, tiny, sizeof tiny), 1);
    EXPECT_STREQ(tiny, "invalid");
}

TEST(SettingsVocabulary, ChoiceNamesComeFromTheTable) {
    EXPECT_STREQ(zanfor_setting_value_name(ZANFOR_SETTING_MODE, 1), "dark-curve");
    EXPECT_STREQ(zanfor_setting_value_name(ZANFOR_SETTING_RANGE, ZANFOR_RANGE_LIMITED), "limited");
    // Null covers both a number outside the named choices, as here, and a setting such as strength
    // that is a plain number.
    EXPECT_EQ(zanfor_setting_value_name(ZANFOR_SETTING_MODE, 0), nullptr);
    EXPECT_EQ(zanfor_setting_value_name(ZANFOR_SETTING_STRENGTH, 1), nullptr);
    EXPECT_STREQ(zanfor_stream_version(), "1.0.0");
    EXPECT_NE(std::string(zanfor_stream_kernels()), "");
}

}  // namespace
