// SPDX-License-Identifier: BSD-2-Clause
// zanforenhance's properties are the stream layer's settings: names,
// labels, descriptions, defaults, ranges and values from its table, and
// every value outside a rule refused out loud, keeping the earlier value.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline_capture.h"
#include "support/front_end_refusals.h"
#include "zanfor_stream.h"

namespace {

using zanfor::gst_test::PipelineRun;
using zanfor::gst_test::run_pipeline;
using testing_support::front_end_refusals;
using testing_support::FrontEndRefusal;

// GLib warnings are fatal in these tests; the refusals' are collected
// instead while one is alive.
class CollectedWarnings {
public:
    CollectedWarnings() : fatal_(g_log_set_always_fatal(G_LOG_LEVEL_CRITICAL)) {
        old_handler_ = g_log_set_default_handler(&CollectedWarnings::collect, this);
    }
    ~CollectedWarnings() {
        g_log_set_default_handler(old_handler_, nullptr);
        g_log_set_always_fatal(fatal_);
    }
    CollectedWarnings(const CollectedWarnings&) = delete;
    CollectedWarnings& operator=(const CollectedWarnings&) = delete;

    std::vector<std::string> texts;

private:
    static void collect(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
        static_cast<CollectedWarnings*>(self)->texts.emplace_back(message);
    }
    GLogLevelFlags fatal_;
    GLogFunc old_handler_;
};

bool any_contains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

TEST(SettingsProperties, AreTheStreamLayersTable) {
    GstElement* element = gst_element_factory_make("zanforenhance", nullptr);
    ASSERT_NE(element, nullptr);
    for (uint32_t id = 0; id < ZANFOR_SETTING_COUNT; ++id) {
        const ZanforSettingInfo* info = zanfor_setting_info(id);
        SCOPED_TRACE(info->name);
        GParamSpec* pspec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), info->name);
        ASSERT_NE(pspec, nullptr);
        EXPECT_STREQ(g_param_spec_get_nick(pspec), info->label);
        EXPECT_STREQ(g_param_spec_get_blurb(pspec), info->description);
        EXPECT_TRUE(pspec->flags & GST_PARAM_MUTABLE_PLAYING);
        GValue value = G_VALUE_INIT;
        g_value_init(&value, pspec->value_type);
        g_object_get_property(G_OBJECT(element), info->name, &value);
        if (info->kind == ZANFOR_SETTING_KIND_INTEGER) {
            ASSERT_TRUE(G_IS_PARAM_SPEC_UINT(pspec));
            EXPECT_EQ(G_PARAM_SPEC_UINT(pspec)->minimum, info->minimum);
            EXPECT_EQ(G_PARAM_SPEC_UINT(pspec)->maximum, info->maximum);
            EXPECT_EQ(G_PARAM_SPEC_UINT(pspec)->default_value, info->default_value);
            EXPECT_EQ(g_value_get_uint(&value), info->default_value);
        } else {
            ASSERT_TRUE(G_IS_PARAM_SPEC_ENUM(pspec));
            const GEnumClass* values = G_PARAM_SPEC_ENUM(pspec)->enum_class;
            EXPECT_EQ(values->n_values, info->choice_count);
            for (uint32_t c = 0; c < info->choice_count; ++c) {
                const GEnumValue* named = g_enum_get_value_by_nick(const_cast<GEnumClass*>(values), info->choices[c].name);
                ASSERT_NE(named, nullptr) << info->choices[c].name;
                EXPECT_EQ(static_cast<uint32_t>(named->value), info->choices[c].value);
                EXPECT_STREQ(named->value_name, info->choices[c].label);
            }
            EXPECT_EQ(static_cast<uint32_t>(G_PARAM_SPEC_ENUM(pspec)->default_value), info->default_value);
            EXPECT_EQ(static_cast<uint32_t>(g_value_get_enum(&value)), info->default_value);
        }
        g_value_unset(&value);
    }
    EXPECT_EQ(g_object_class_find_property(G_OBJECT_GET_CLASS(element), "smoothing"), nullptr);
    gst_object_unref(element);
}

// Set from a program, a value outside the range is refused as GObject
// refuses one, in the stream layer's words.
TEST(SettingsProperties, ValuesOutsideTheRangeKeepTheEarlierValue) {
    GstElement* element = gst_element_factory_make("zanforenhance", nullptr);
    ASSERT_NE(element, nullptr);
    g_object_set(element, "strength", 7u, "smooth", 250u, nullptr);
    {
        CollectedWarnings warnings;
        g_object_set(element, "strength", 11u, "smooth", 251u, nullptr);
        EXPECT_TRUE(any_contains(warnings.texts, "invalid strength '11': use 0 (no change) to 10"));
        EXPECT_TRUE(any_contains(warnings.texts, "invalid smooth '251'"));
    }
    guint strength = 0, smooth = 0;
    g_object_get(element, "strength", &strength, "smooth", &smooth, nullptr);
    EXPECT_EQ(strength, 7u);
    EXPECT_EQ(smooth, 250u);
    gst_object_unref(element);
}

// The cases every front end refuses out loud (stream/tests), given as
// gst-launch gives them: as text, before the element is in a pipeline.
TEST(SettingsProperties, RefuseTheFrontEndsSettingCases) {
    for (const FrontEndRefusal& c : front_end_refusals()) {
        SCOPED_TRACE(c.line);
        CollectedWarnings logged;
        const PipelineRun run = run_pipeline("videotestsrc num-buffers=2 ! video/x-raw,format=I420,width=176,height=144 "
                                             "! zanforenhance " + c.option + "=" + c.value + " ! appsink name=out");
        if (c.unknown) {
            EXPECT_NE(run.error.find("no property \"" + c.option + "\""), std::string::npos) << run.error;
        } else if (c.setting->kind == ZANFOR_SETTING_KIND_CHOICE) {
            // GStreamer itself reads a choice's name, and refuses one it does not know.
            EXPECT_NE(run.error.find("could not set property \"" + c.option + "\""), std::string::npos) << run.error;
        } else {
            // The element refuses the number: on the log at once and on the
            // bus once it is in a pipeline; the run goes on with the default.
            const std::string refusal = c.refused_value(c.option);
            EXPECT_TRUE(any_contains(logged.texts, refusal)) << refusal;
            EXPECT_TRUE(any_contains(run.warnings, refusal)) << refusal;
            EXPECT_TRUE(run.reached_eos) << run.error;
            EXPECT_EQ(run.pictures.size(), 2u);
        }
    }
}

// With look-ahead the element holds pictures, and gives every one back by
// the end, with no warning (stream_test.cpp checks the bytes).
TEST(SettingsProperties, LookaheadOnHoldsPicturesAndLosesNone) {
    const PipelineRun run = run_pipeline("videotestsrc num-buffers=3 ! video/x-raw,format=GRAY8,width=176,height=144 "
                                         "! zanforenhance smooth=8 lookahead=on ! appsink name=out");
    EXPECT_TRUE(run.reached_eos) << run.error;
    EXPECT_EQ(run.pictures.size(), 3u);
    EXPECT_TRUE(run.warnings.empty());
}

}  // namespace
