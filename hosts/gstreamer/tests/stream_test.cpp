// SPDX-License-Identifier: BSD-2-Clause
// zanforenhance's stream properties in pipelines: every picture must hold
// what the stream layer makes of the same pictures with the same settings,
// and a discontinuity, a new segment or a flush must start the stream
// afresh, as a new stream would.
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "pipeline_capture.h"
#include "support/host_stream.h"
#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

namespace {

using zanfor::gst_test::Picture;
using zanfor::gst_test::PipelineRun;
using zanfor::gst_test::feed_appsrc;
using zanfor::gst_test::run_pipeline;
using zanfor::gst_test::video_caps;

using Luma = std::vector<uint8_t>;

// The luma of every picture through one stream, reset before the pictures
// listed in restarts.
std::vector<Luma> stream_luma(const std::vector<Luma>& in, int width, int height, const ZanforStreamSettings& settings,
                              const std::vector<std::size_t>& restarts = {}) {
    ZanforStream* stream = zanfor_stream_new(&settings);
    EXPECT_NE(stream, nullptr);
    std::vector<Luma> out = in;
    for (std::size_t i = 0; i < out.size() && stream != nullptr; ++i) {
        for (const std::size_t r : restarts)
            if (r == i) zanfor_stream_reset(stream);
        const auto w = static_cast<uint32_t>(width);
        EXPECT_EQ(zanfor_stream_process(stream, out[i].data(), w, w, static_cast<uint32_t>(height), nullptr), 0);
    }
    zanfor_stream_free(stream);
    return out;
}

// The same with a look-ahead, as a host holds pictures: push each, apply
// the plans that come out, finish before each restart and at the end.
// Pictures from `first` on go in; restarts count from 0 as in `in`.
std::vector<Luma> lookahead_luma(const std::vector<Luma>& in, int width, int height,
                                 const ZanforStreamSettings& settings, const std::vector<std::size_t>& restarts = {},
                                 std::size_t first = 0) {
    std::vector<std::size_t> from_first;
    for (const std::size_t r : restarts)
        if (r >= first) from_first.push_back(r - first);
    return testing_support::as_a_host_streams({in.begin() + static_cast<std::ptrdiff_t>(first), in.end()},
                                              static_cast<uint32_t>(width), static_cast<uint32_t>(height), settings,
                                              from_first);
}

std::vector<Luma> luma_of(const PipelineRun& run) {
    std::vector<Luma> luma;
    for (const Picture& p : run.pictures) luma.push_back(p.components.at(0).samples);
    return luma;
}

struct PropertyCase {
    const char* name;
    const char* source;      // everything before the element
    int width, height;       // of the pictures that reach it
    const char* properties;  // of the element
    ZanforStreamSettings settings;
};

void PrintTo(const PropertyCase& c, std::ostream* out) { *out << c.name; }

class StreamProperties : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(StreamProperties, PicturesAreTheStreamLayersAndChromaIsUntouched) {
    const PropertyCase& c = GetParam();
    const PipelineRun input = run_pipeline(std::string(c.source) + " ! appsink name=out");
    const PipelineRun output =
        run_pipeline(std::string(c.source) + " ! zanforenhance " + c.properties + " ! appsink name=out");
    ASSERT_TRUE(input.reached_eos) << input.error;
    ASSERT_TRUE(output.reached_eos) << output.error;
    ASSERT_EQ(output.pictures.size(), input.pictures.size());
    const std::vector<Luma> in = luma_of(input);
    const std::vector<Luma> expected = stream_luma(in, c.width, c.height, c.settings);
    int unlike_the_library = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        EXPECT_TRUE(output.pictures[i].components[0].samples == expected[i]) << "luma of picture " << i;
        for (std::size_t k = 1; k < input.pictures[i].components.size(); ++k)
            EXPECT_TRUE(output.pictures[i].components[k].samples == input.pictures[i].components[k].samples)
                << "component " << k << " of picture " << i << " changed";
        Luma library = in[i];
        const auto w = static_cast<uint32_t>(c.width);
        ContrastEnhanceInterface(library.data(), w, w, static_cast<uint32_t>(c.height), c.settings.mode,
                                 c.settings.strength);
        if (library != expected[i]) ++unlike_the_library;
    }
    EXPECT_GT(unlike_the_library, 0) << "the settings made no difference, so the comparison proves nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StreamProperties,
    ::testing::Values(
        // 322 = 40 groups of 8 and 2 samples: the default edges fill them in.
        PropertyCase{"whole_edges_by_default",
                     "videotestsrc num-buffers=3 pattern=zone-plate kx2=20 ky2=20 kt=1 ! "
                     "video/x-raw,format=I420,width=322,height=240,framerate=30/1,colorimetry=1:4:0:0",
                     322, 240, "mode=dark-curve strength=8",
                     {1, 8, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF}},
        // 353: one sample after the last group, and the sparse grids.
        PropertyCase{"whole_edges_nv12_wide",
                     "videotestsrc num-buffers=3 pattern=circular ! "
                     "video/x-raw,format=NV12,width=353,height=288,framerate=30/1,colorimetry=1:4:0:0",
                     353, 288, "mode=black-stretch strength=7",
                     {2, 7, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF}}),
    [](const ::testing::TestParamInfo<PropertyCase>& param) { return std::string(param.param.name); });

TEST(StreamProperties, DefaultsAndLimits) {
    GstElement* element = gst_element_factory_make("zanforenhance", nullptr);
    ASSERT_NE(element, nullptr);
    guint smooth = 1;
    gint area = -1, edges = -1;
    g_object_get(element, "smooth", &smooth, "active-area", &area, "edges", &edges, nullptr);
    EXPECT_EQ(smooth, 0u);
    EXPECT_EQ(area, 0);   // full
    EXPECT_EQ(edges, 0);  // whole
    gst_util_set_object_arg(G_OBJECT(element), "active-area", "auto");
    gst_util_set_object_arg(G_OBJECT(element), "edges", "library");
    g_object_set(element, "smooth", 250u, nullptr);
    g_object_get(element, "smooth", &smooth, "active-area", &area, "edges", &edges, nullptr);
    EXPECT_EQ(smooth, 250u);
    EXPECT_EQ(area, 1);
    EXPECT_EQ(edges, 1);
    GParamSpec* property = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "smooth");
    EXPECT_EQ(G_PARAM_SPEC_UINT(property)->maximum, 250u);
    gst_object_unref(element);
}

// Twenty dark GRAY8 pictures; from picture 10 on they are a little
// brighter, not enough for a scene cut, so only a restart makes the stream
// drop the earlier pictures' parameters at once.
constexpr int kWidth = 200, kHeight = 150, kPictures = 20, kChange = 10;

uint8_t dark_sample(int x, int y, int i) {
    return static_cast<uint8_t>(24 + ((x / 20 + y / 30) % 4) * 12 + (x + i) % 7 + (i >= kChange ? 14 : 0));
}

std::vector<Luma> two_takes(int width = kWidth, int height = kHeight) {
    std::vector<Luma> pictures;
    for (int i = 0; i < kPictures; ++i) {
        Luma p(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) p[static_cast<std::size_t>(y) * width + x] = dark_sample(x, y, i);
        pictures.push_back(p);
    }
    return pictures;
}

enum class Restart { kNone, kDiscontinuity, kSegment, kFlush };

struct TakesState {
    const std::vector<Luma>* pictures;
    Restart restart;
    int next = 0;
};

void push_segment(GstPad* pad, GstClockTime start) {
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    segment.start = start;
    segment.time = start;
    segment.position = start;
    gst_pad_push_event(pad, gst_event_new_segment(&segment));
}

// Runs on appsrc's streaming thread, so the events it pushes are in order
// with the buffers.
void push_next_take(GstAppSrc* src, guint /*length*/, gpointer user_data) {
    auto& state = *static_cast<TakesState*>(user_data);
    if (state.next == kPictures) {
        gst_app_src_end_of_stream(src);
        return;
    }
    const GstClockTime pts = gst_util_uint64_scale_int(static_cast<guint64>(state.next), GST_SECOND, 30);
    GstPad* pad = gst_element_get_static_pad(GST_ELEMENT(src), "src");
    if (state.next == kChange && state.restart == Restart::kSegment) push_segment(pad, pts);
    if (state.next == kChange && state.restart == Restart::kFlush) {
        gst_pad_push_event(pad, gst_event_new_flush_start());
        gst_pad_push_event(pad, gst_event_new_flush_stop(FALSE));
        push_segment(pad, pts);
    }
    gst_object_unref(pad);
    const Luma& picture = (*state.pictures)[static_cast<std::size_t>(state.next)];
    GstBuffer* buffer = gst_buffer_new_memdup(picture.data(), picture.size());
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
    if (state.next == kChange && state.restart == Restart::kDiscontinuity)
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    ++state.next;
    gst_app_src_push_buffer(src, buffer);
}

std::vector<Luma> through_element(const std::vector<Luma>& pictures, Restart restart,
                                  const std::string& properties = "mode=dark-curve strength=10 smooth=25",
                                  int width = kWidth, int height = kHeight) {
    TakesState state{&pictures, restart};
    const PipelineRun run =
        run_pipeline("appsrc name=src format=time ! zanforenhance " + properties + " ! appsink name=out",
                     feed_appsrc(video_caps("GRAY8", width, height), push_next_take, &state));
    EXPECT_TRUE(run.reached_eos) << run.error;
    return luma_of(run);
}

TEST(StreamProperties, DiscontinuitySegmentAndFlushRestartTheStream) {
    const std::vector<Luma> pictures = two_takes();
    const ZanforStreamSettings settings{1, 10, 25, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF};
    const std::vector<Luma> smoothed = stream_luma(pictures, kWidth, kHeight, settings);
    const std::vector<Luma> restarted = stream_luma(pictures, kWidth, kHeight, settings, {kChange});
    ASSERT_NE(smoothed, restarted) << "the fixture must make a restart visible";
    EXPECT_EQ(through_element(pictures, Restart::kNone), smoothed);
    EXPECT_EQ(through_element(pictures, Restart::kDiscontinuity), restarted);
    EXPECT_EQ(through_element(pictures, Restart::kSegment), restarted);
    EXPECT_EQ(through_element(pictures, Restart::kFlush), restarted);
}

// With lookahead=on the element holds each picture until its centred
// window is complete and gives the stream layer's bytes; it pushes every
// held picture before the end, a discontinuity or a new segment, and drops
// the held ones at a flush.
TEST(StreamProperties, LookAheadHoldsPicturesAndGivesTheStreamLayersBytes) {
    const std::vector<Luma> pictures = two_takes();
    const ZanforStreamSettings settings{1, 10, 25, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO,
                                        ZANFOR_LOOKAHEAD_ON};
    const std::string properties = "mode=dark-curve strength=10 smooth=25 lookahead=on";
    const std::vector<Luma> centred = lookahead_luma(pictures, kWidth, kHeight, settings);
    const std::vector<Luma> restarted = lookahead_luma(pictures, kWidth, kHeight, settings, {kChange});
    ASSERT_NE(centred, stream_luma(pictures, kWidth, kHeight, settings.smooth_frames == 25 ?
        ZanforStreamSettings{1, 10, 25, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO,
                             ZANFOR_LOOKAHEAD_OFF} : settings)) << "the fixture must tell centred from causal";
    EXPECT_EQ(through_element(pictures, Restart::kNone, properties), centred);
    EXPECT_EQ(through_element(pictures, Restart::kDiscontinuity, properties), restarted);
    EXPECT_EQ(through_element(pictures, Restart::kSegment, properties), restarted);
    // Pictures 0 to 9 are still held at the flush: only those after it come out.
    EXPECT_EQ(through_element(pictures, Restart::kFlush, properties),
              lookahead_luma(pictures, kWidth, kHeight, settings, {}, kChange));
}

// The latency the element answers grows by smooth / 2 pictures with the
// look-ahead, and not without it.
TEST(StreamProperties, LookAheadAddsToTheLatency) {
    for (const bool on : {false, true}) {
        GstElement* pipeline = gst_parse_launch(
            (std::string("videotestsrc is-live=true ! video/x-raw,format=GRAY8,width=176,height=144,"
                         "framerate=25/1 ! zanforenhance name=z smooth=25 lookahead=") +
             (on ? "on" : "off") + " ! fakesink")
                .c_str(),
            nullptr);
        ASSERT_NE(pipeline, nullptr);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND);
        GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), "z");
        GstQuery* query = gst_query_new_latency();
        ASSERT_TRUE(gst_element_query(element, query));
        gboolean live = FALSE;
        GstClockTime min = 0, max = 0;
        gst_query_parse_latency(query, &live, &min, &max);
        EXPECT_TRUE(live);
        // videotestsrc says one picture; the look-ahead 12 more.
        EXPECT_EQ(min, (on ? 13u : 1u) * GST_SECOND / 25) << (on ? "on" : "off");
        gst_query_unref(query);
        gst_object_unref(element);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
}

// A bright box on pictures 3 to 6 between 40-row bars: with active-area
// auto and smoothing, the bars stay as they were and the picture is the
// stream layer's, which the box does not move.
TEST(StreamProperties, SmoothingInsideLetterboxBars) {
    constexpr int kW = 240, kH = 240, kBar = 40;
    std::vector<Luma> pictures = two_takes(kW, kH);
    for (int i = 0; i < kPictures; ++i) {
        Luma& p = pictures[static_cast<std::size_t>(i)];
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t& s = p[static_cast<std::size_t>(y) * kW + x];
                if (y < kBar || y >= kH - kBar) s = 16;
                else if (i >= 3 && i <= 6 && y >= 150 && y < 170 && x >= 40 && x < 200) s = 235;
            }
    }
    const ZanforStreamSettings settings{1, 10, 9, ZANFOR_ACTIVE_AREA_AUTO, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF};
    const std::vector<Luma> expected = stream_luma(pictures, kW, kH, settings);
    const std::vector<Luma> out =
        through_element(pictures, Restart::kNone, "mode=dark-curve strength=10 smooth=9 active-area=auto", kW, kH);
    EXPECT_EQ(out, expected);
    ASSERT_EQ(out.size(), pictures.size());
    const std::size_t bar_bytes = static_cast<std::size_t>(kBar) * kW;
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_TRUE(std::equal(out[i].begin(), out[i].begin() + static_cast<std::ptrdiff_t>(bar_bytes),
                               pictures[i].begin()))
            << "top bar of picture " << i;
        Luma library = pictures[i];
        ContrastEnhanceInterface(library.data(), kW, kW, kH, 1, 10);
        if (i >= 3 && i <= 6) {
            EXPECT_NE(out[i], library) << "the box moved picture " << i;
        }
    }
}

}  // namespace
