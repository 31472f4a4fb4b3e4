// SPDX-License-Identifier: BSD-2-Clause
// The filter inside libobs: frames go from an async camera through
// zanfor_filter to a probe filter, which must see the library's luma and
// every other byte as it was.
#include "model_stream.h"
#include "obs_data.h"
#include "obs_session.h"
#include "support/front_end_refusals.h"
#include "test_frames.h"
#include "zanfor_stream.h"

#include <gtest/gtest.h>
#include <obs.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zanfor_obs_test {
namespace {

// Not a multiple of 8 wide, so that the last columns tell "whole" edges
// from the library's.
constexpr uint32_t width = 326;
constexpr uint32_t height = 246;

// Frame `index` of one shot: the light rises by two levels a frame, so
// every frame's parameters differ from the smoothed ones of the frames
// before it, without a cut.
std::vector<uint8_t> shot_frame(uint32_t w, uint32_t h, uint32_t index, uint32_t bar_rows = 0)
{
    return dark_scene(w, h, 5, bar_rows, 2 * static_cast<int>(index));
}

size_t zanfor_lines(const std::vector<std::string> &lines)
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string &line) {
        return line.find("[zanfor-obs]") != std::string::npos;
    }));
}

void expect_picture(const TestFrame &expected, const TestFrame &seen, const std::string &what)
{
    std::string difference;
    EXPECT_TRUE(same_picture(expected, seen, &difference)) << what << ": " << difference;
}

TEST(ObsModule, RegistersTheFilterWithItsNameAndSettings)
{
    EXPECT_STREQ(obs_source_get_display_name("zanfor_filter"), "Deepen Shadows and Contrast");
    EXPECT_EQ(obs_get_source_output_flags("zanfor_filter") & OBS_SOURCE_ASYNC_VIDEO,
              static_cast<uint32_t>(OBS_SOURCE_ASYNC_VIDEO));

    obs_data_t *defaults = obs_get_source_defaults("zanfor_filter");
    EXPECT_STREQ(obs_data_get_string(defaults, "mode"), "black-stretch");
    EXPECT_EQ(obs_data_get_int(defaults, "strength"), 5);
    EXPECT_EQ(obs_data_get_int(defaults, "smooth"), 0);
    EXPECT_STREQ(obs_data_get_string(defaults, "active_area"), "full");
    EXPECT_STREQ(obs_data_get_string(defaults, "edges"), "whole");
    obs_data_release(defaults);

    obs_properties_t *props = obs_get_source_properties("zanfor_filter");
    ASSERT_NE(props, nullptr);
    struct List {
        const char *key;
        std::vector<std::string> values;
    };
    for (const List &list : {List{"mode", {"dark-curve", "black-stretch"}}, List{"active_area", {"full", "auto"}},
                             List{"edges", {"whole", "library"}}, List{"range", {"auto", "full", "limited"}}}) {
        obs_property_t *property = obs_properties_get(props, list.key);
        ASSERT_NE(property, nullptr) << list.key;
        std::vector<std::string> values;
        for (size_t i = 0; i < obs_property_list_item_count(property); ++i)
            values.emplace_back(obs_property_list_item_string(property, i));
        EXPECT_EQ(values, list.values) << list.key;
    }
    for (const auto &[key, high] : {std::pair{"strength", 10}, std::pair{"smooth", 250}}) {
        obs_property_t *property = obs_properties_get(props, key);
        ASSERT_NE(property, nullptr) << key;
        EXPECT_EQ(obs_property_int_min(property), 0) << key;
        EXPECT_EQ(obs_property_int_max(property), high) << key;
    }
    // OBS shows each frame at once: no look-ahead.
    EXPECT_EQ(obs_properties_get(props, "lookahead"), nullptr);
    obs_properties_destroy(props);
}

// Every 8-bit YUV format OBS hands a filter, in both modes: the library's
// bytes exactly in the luma, chroma and alpha untouched.
struct FormatCase {
    video_format format;
    const char *mode;
};

void PrintTo(const FormatCase &c, std::ostream *out)
{
    *out << format_name(c.format) << " " << c.mode;
}

class EveryFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(EveryFormat, GetsTheLibraryLumaAndKeepsTheRest)
{
    const FilterSettings settings{GetParam().mode, 7, 0, "full", "library"};
    const ObsData data(settings);
    Chain chain(data.get());
    std::mt19937 random(GetParam().format * 31 + settings.mode.size());
    bool changed = false;
    for (uint32_t scene = 0; scene < 3; ++scene) {
        const std::vector<uint8_t> luma = dark_scene(width, height, scene);
        const TestFrame in = make_frame(GetParam().format, width, height, luma, random);
        const std::vector<uint8_t> enhanced =
            library_result(luma, width, height, settings.mode, settings.strength);
        changed = changed || enhanced != luma;
        expect_picture(with_luma(in, enhanced), chain.push(in), "scene " + std::to_string(scene));
    }
    EXPECT_TRUE(changed) << "the scenes should be ones the library changes";
}

std::vector<FormatCase> format_cases()
{
    std::vector<FormatCase> cases;
    for (video_format format : {VIDEO_FORMAT_I420, VIDEO_FORMAT_NV12, VIDEO_FORMAT_I422, VIDEO_FORMAT_I444,
                                VIDEO_FORMAT_Y800, VIDEO_FORMAT_I40A, VIDEO_FORMAT_I42A, VIDEO_FORMAT_YUVA,
                                VIDEO_FORMAT_YUY2, VIDEO_FORMAT_YVYU, VIDEO_FORMAT_UYVY}) {
        for (const char *mode : {"black-stretch", "dark-curve"})
            cases.push_back({format, mode});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ObsFilter, EveryFormat, ::testing::ValuesIn(format_cases()),
                         [](const ::testing::TestParamInfo<FormatCase> &test) {
                             std::string name = format_name(test.param.format);
                             name += test.param.mode[0] == 'd' ? "_DarkCurve" : "_BlackStretch";
                             return name;
                         });

// The luma the probe sees for the frames of one shot.
std::vector<std::vector<uint8_t>> run_shot(video_format format, const FilterSettings &settings,
                                           uint32_t frames, uint32_t bar_rows = 0)
{
    const ObsData data(settings);
    Chain chain(data.get());
    std::mt19937 random(format);
    std::vector<std::vector<uint8_t>> out;
    for (uint32_t index = 0; index < frames; ++index) {
        const TestFrame in = make_frame(format, width, height, shot_frame(width, height, index, bar_rows), random);
        out.push_back(luma_of(chain.push(in)));
    }
    return out;
}

// The filter's own luma plane for packed frames gives what the planar path
// gives, frame after frame (the stream's state included).
TEST(ObsFilter, PackedFramesGetThePlanarLuma)
{
    const FilterSettings settings{"dark-curve", 8, 3, "full", "whole"};
    const auto planar = run_shot(VIDEO_FORMAT_I420, settings, 5);
    for (video_format packed : {VIDEO_FORMAT_YUY2, VIDEO_FORMAT_YVYU, VIDEO_FORMAT_UYVY})
        EXPECT_EQ(run_shot(packed, settings, 5), planar) << format_name(packed);
}

// Each setting reaches the stream: the filter gives what a stream with the
// same settings gives over the same frames.
TEST(ObsFilter, StreamSettingsReachTheStream)
{
    const FilterSettings cases[] = {
        {"black-stretch", 5, 0, "full", "whole"},
        {"dark-curve", 7, 0, "full", "whole"},
        {"black-stretch", 3, 5, "full", "library"},
        {"dark-curve", 10, 0, "auto", "whole"},
        {"black-stretch", 9, 12, "auto", "library"},
        {"black-stretch", 0, 0, "full", "whole"},
    };
    constexpr uint32_t bars = 30;
    constexpr uint32_t frames = 8;
    for (const FilterSettings &settings : cases) {
        ModelStream model(settings);
        std::vector<std::vector<uint8_t>> expected;
        for (uint32_t index = 0; index < frames; ++index)
            expected.push_back(model.next(shot_frame(width, height, index, bars), width, height));
        EXPECT_EQ(run_shot(VIDEO_FORMAT_NV12, settings, frames, bars), expected)
            << settings.mode << " " << settings.strength << " smooth " << settings.smooth << " "
            << settings.active_area << " " << settings.edges;
    }
}

// Frames the library cannot take come out as they went in, with one log
// line however many of them come.
TEST(ObsFilter, OtherFormatsAndSizesPassThroughWithOneLogLine)
{
    struct Case {
        video_format format;
        uint32_t width, height;
    };
    const Case cases[] = {
        {VIDEO_FORMAT_I420, 174, 144},  {VIDEO_FORMAT_I420, 176, 142},  {VIDEO_FORMAT_I420, 8194, 1080},
        {VIDEO_FORMAT_NV12, 1920, 4354}, {VIDEO_FORMAT_YUY2, 160, 120}, {VIDEO_FORMAT_BGRA, 320, 240},
        {VIDEO_FORMAT_RGBA, 320, 240},  {VIDEO_FORMAT_AYUV, 320, 240},  {VIDEO_FORMAT_P010, 174, 144},
    };
    const ObsData data(FilterSettings{"black-stretch", 10, 0, "full", "whole"});
    std::mt19937 random(7);
    for (const Case &c : cases) {
        const std::string what = std::string(format_name(c.format)) + " " + std::to_string(c.width) + "x" +
                                 std::to_string(c.height);
        Chain chain(data.get());
        take_log();
        for (uint32_t scene = 0; scene < 3; ++scene) {
            const TestFrame in = make_frame(c.format, c.width, c.height, dark_scene(c.width, c.height, scene), random);
            expect_picture(in, chain.push(in), what);
        }
        EXPECT_EQ(zanfor_lines(take_log()), 1u) << what;
    }
}

// The cases every front end refuses out loud (stream/tests), stored under
// OBS's keys as a scene file or a script may store them: each gives a
// warning in OBS's log naming the key, and the filter runs with the rest.
TEST(ObsFilter, WarnsOfTheFrontEndsSettingCases)
{
    for (const testing_support::FrontEndRefusal &c : testing_support::front_end_refusals()) {
        SCOPED_TRACE(c.line);
        std::string key = c.option;
        std::replace(key.begin(), key.end(), '-', '_');
        const ObsData data(FilterSettings{});
        if (c.value.find_first_not_of("0123456789") == std::string::npos)
            obs_data_set_int(data.get(), key.c_str(), std::stoll(c.value));
        else
            obs_data_set_string(data.get(), key.c_str(), c.value.c_str());
        take_log();
        Chain chain(data.get());
        std::string expected = "unknown setting \"" + key + "\": the settings are mode, strength, smooth,";
        if (!c.unknown) {
            ASSERT_EQ(zanfor_setting_find(key.c_str()), c.setting);
            expected = c.refused_value(c.option) + " (" + key + " takes its default";
        }
        const std::vector<std::string> log = take_log();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                                [&](const std::string &text) { return text.find(expected) != std::string::npos; }))
            << expected;
    }
}

// 16-bit words from 8-bit samples: v << shift, and a little noise in the
// bits below for low-aligned words.
std::vector<uint8_t> words_of(const std::vector<uint8_t> &luma, uint32_t shift, bool noise)
{
    std::vector<uint8_t> words(2 * luma.size());
    for (size_t i = 0; i < luma.size(); ++i) {
        const uint32_t v = (uint32_t{luma[i]} << shift) | (noise ? i % 3 : 0);
        words[2 * i] = static_cast<uint8_t>(v);
        words[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return words;
}

// The deeper formats in place, at the library's size and above it: the
// stream layer's luma at the format's depth and alignment, chroma, alpha
// and padding untouched.
TEST(ObsFilter, DeepAndLargeFramesGetTheStreamLayersLuma)
{
    struct Case {
        video_format format;
        uint32_t bits;
        ZanforAlignment alignment;
        uint32_t width, height;
    };
    const Case cases[] = {
        {VIDEO_FORMAT_I010, 10, ZANFOR_ALIGN_LOW, width, height},
        {VIDEO_FORMAT_P010, 10, ZANFOR_ALIGN_HIGH, width, height},
        {VIDEO_FORMAT_I210, 10, ZANFOR_ALIGN_LOW, width, height},
        {VIDEO_FORMAT_I412, 12, ZANFOR_ALIGN_LOW, width, height},
        {VIDEO_FORMAT_YA2L, 12, ZANFOR_ALIGN_LOW, width, height},
        {VIDEO_FORMAT_P010, 10, ZANFOR_ALIGN_HIGH, 3840, 2160},
        {VIDEO_FORMAT_I420, 8, ZANFOR_ALIGN_LOW, 3840, 2160},
    };
    for (const Case &c : cases) {
        const std::string what = std::string(format_name(c.format)) + " " + std::to_string(c.width);
        for (const char *mode : {"black-stretch", "dark-curve"}) {
            const FilterSettings settings{mode, 8, 0, "full", "library"};
            const ObsData data(settings);
            Chain chain(data.get());
            ModelStream model(settings);
            std::mt19937 random(c.format);
            const std::vector<uint8_t> eight = dark_scene(c.width, c.height, 4);
            const uint32_t shift = c.bits - 8 + (c.alignment == ZANFOR_ALIGN_HIGH ? 16 - c.bits : 0);
            const std::vector<uint8_t> luma =
                c.bits == 8 ? eight : words_of(eight, shift, c.alignment == ZANFOR_ALIGN_LOW);
            const TestFrame in = make_frame(c.format, c.width, c.height, luma, random);
            const std::vector<uint8_t> expected =
                model.next(luma, c.width, c.height, c.bits, c.alignment, ZANFOR_RANGE_FULL);
            EXPECT_NE(expected, luma) << what;
            expect_picture(with_luma(in, expected), chain.push(in), what + " " + mode);
        }
    }
}

// A frame that is not full range is limited: a clip of luma 20..83 stays
// within 16..235, as the stream layer maps it at limited range.
TEST(ObsFilter, LimitedRangeFramesStayWithinIt)
{
    const FilterSettings settings{"black-stretch", 10, 0, "full", "library"};
    const ObsData data(settings);
    Chain chain(data.get());
    ModelStream model(settings);
    std::mt19937 random(5);
    std::vector<uint8_t> luma = dark_scene(width, height, 6);
    for (uint8_t &v : luma)
        v = static_cast<uint8_t>(20 + v % 64);
    const TestFrame in = make_frame(VIDEO_FORMAT_I420, width, height, luma, random);
    const std::vector<uint8_t> expected = model.next(luma, width, height, 8, ZANFOR_ALIGN_LOW, ZANFOR_RANGE_LIMITED);
    const TestFrame out = chain.push(in, false);
    expect_picture(with_luma(in, expected), out, "limited range");
    for (const uint8_t v : luma_of(out)) {
        ASSERT_GE(v, 16);
        ASSERT_LE(v, 235);
    }
    EXPECT_NE(expected, library_result(luma, width, height, settings.mode, settings.strength));
}

// With the source deinterlaced, frames are judged from both fields: a
// picture and the same with its fields swapped get the same map.
TEST(ObsFilter, DeinterlacedSourceIsJudgedFromBothFields)
{
    constexpr uint32_t w = 720, h = 576;
    const FilterSettings settings{"dark-curve", 10, 0, "full", "library"};
    const ObsData data(settings);
    Chain chain(data.get());
    chain.set_deinterlacing(true);
    std::vector<uint8_t> picture = dark_scene(w, h, 7);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            picture[size_t{y} * w + x] = static_cast<uint8_t>((y % 2 ? 120 : 30) + picture[size_t{y} * w + x] % 16);
    const auto swap_fields = [&](const std::vector<uint8_t> &in) {
        std::vector<uint8_t> out(in.size());
        for (uint32_t y = 0; y < h; ++y)
            std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(size_t{y ^ 1} * w), w,
                        out.begin() + static_cast<std::ptrdiff_t>(size_t{y} * w));
        return out;
    };
    std::mt19937 random(9);
    const auto a = luma_of(chain.push(make_frame(VIDEO_FORMAT_I420, w, h, picture, random)));
    chain.deactivate_and_reactivate();
    const auto b = luma_of(chain.push(make_frame(VIDEO_FORMAT_I420, w, h, swap_fields(picture), random)));
    EXPECT_EQ(swap_fields(a), b);
}

// obs_source_update between two frames: the frame before has the old
// settings, the frame after the new ones.
TEST(ObsFilter, SettingsChangeAppliesFromTheNextFrame)
{
    const FilterSettings before{"black-stretch", 4, 0, "full", "library"};
    const FilterSettings after{"dark-curve", 9, 0, "full", "library"};
    const ObsData before_data(before);
    const ObsData after_data(after);
    Chain chain(before_data.get());
    std::mt19937 random(3);
    for (uint32_t scene = 0; scene < 4; ++scene) {
        if (scene == 2)
            chain.update(after_data.get());
        const FilterSettings &now = scene < 2 ? before : after;
        const std::vector<uint8_t> luma = dark_scene(width, height, scene);
        const TestFrame in = make_frame(VIDEO_FORMAT_I420, width, height, luma, random);
        expect_picture(with_luma(in, library_result(luma, width, height, now.mode, now.strength)), chain.push(in),
                       "scene " + std::to_string(scene));
    }
}

// The stream starts a new scene when the camera is deactivated and when the
// frames change size or format, and not otherwise.
TEST(ObsFilter, NewSceneWhenDeactivatedOrReshaped)
{
    const FilterSettings settings{"black-stretch", 8, 10, "full", "whole"};
    struct Step {
        video_format format;
        uint32_t width, height;
        bool deactivate_first;
        bool new_scene;
    };
    const Step steps[] = {
        {VIDEO_FORMAT_I420, width, height, false, true}, {VIDEO_FORMAT_I420, width, height, false, false},
        {VIDEO_FORMAT_I420, width, height, false, false}, {VIDEO_FORMAT_I420, width, height, true, true},
        {VIDEO_FORMAT_I420, width, height, false, false}, {VIDEO_FORMAT_I420, 352, 288, false, true},
        {VIDEO_FORMAT_I420, 352, 288, false, false},     {VIDEO_FORMAT_NV12, 352, 288, false, true},
        {VIDEO_FORMAT_NV12, 352, 288, false, false},
    };
    const ObsData data(settings);
    Chain chain(data.get());
    ModelStream model(settings);
    std::mt19937 random(11);
    uint32_t index = 0;
    for (const Step &step : steps) {
        if (step.deactivate_first)
            chain.deactivate_and_reactivate();
        if (step.new_scene)
            model.reset();
        const std::vector<uint8_t> luma = shot_frame(step.width, step.height, index);
        const TestFrame in = make_frame(step.format, step.width, step.height, luma, random);
        expect_picture(with_luma(in, model.next(luma, step.width, step.height)), chain.push(in),
                       "step " + std::to_string(index));
        ++index;
    }
}

} // namespace
} // namespace zanfor_obs_test

namespace zanfor_obs_test {

// Settings changed on libobs's graphics thread, as its deferred updates
// are, while frames go through on its video thread: each frame gets the
// whole of one of the settings, never the mode of one and the strength of
// another. Run under ThreadSanitizer too (label concurrency). The updates
// are queued to the graphics thread because obs_source_update itself writes
// the source's obs_data on the calling thread while the graphics thread may
// be reading it for an earlier deferred update, a race inside libobs.
TEST(ObsThreads, SettingsChangedFromAnotherThreadApplyWhole)
{
    const FilterSettings choices[] = {
        {"black-stretch", 4, 0, "full", "library"},
        {"dark-curve", 9, 0, "full", "library"},
        {"black-stretch", 10, 0, "full", "library"},
    };
    std::vector<std::unique_ptr<ObsData>> data;
    for (const FilterSettings &settings : choices)
        data.push_back(std::make_unique<ObsData>(settings));
    Chain chain(data[0]->get());
    std::atomic<bool> stop{false};
    std::atomic<int> updates{0};
    struct Update {
        Chain *chain;
        obs_data_t *settings;
    };
    std::thread updater([&] {
        for (unsigned i = 1; !stop.load(); ++i) {
            Update update{&chain, data[i % data.size()]->get()};
            obs_queue_task(
                OBS_TASK_GRAPHICS,
                [](void *param) {
                    const auto *u = static_cast<Update *>(param);
                    u->chain->update(u->settings);
                },
                &update, true);
            updates.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    std::mt19937 random(5);
    std::vector<int> seen(data.size(), 0);
    for (uint32_t scene = 0; scene < 40; ++scene) {
        const std::vector<uint8_t> luma = dark_scene(width, height, scene % 7);
        const TestFrame in = make_frame(VIDEO_FORMAT_I420, width, height, luma, random);
        const TestFrame out = chain.push(in);
        int matched = -1;
        std::string difference;
        for (size_t c = 0; c < data.size() && matched < 0; ++c) {
            const TestFrame expected =
                with_luma(in, library_result(luma, width, height, choices[c].mode, choices[c].strength));
            if (same_picture(expected, out, &difference))
                matched = static_cast<int>(c);
        }
        EXPECT_GE(matched, 0) << "frame " << scene << " got none of the settings whole";
        if (matched >= 0)
            ++seen[static_cast<size_t>(matched)];
    }
    stop = true;
    updater.join();
    EXPECT_GE(updates.load(), 20);
    EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](int n) { return n > 0; }), 2)
        << "the frames did not see the settings change";
}

} // namespace zanfor_obs_test
