// SPDX-License-Identifier: BSD-2-Clause
// zanforenhance on today's video, pictures pushed from appsrc: frames above
// the library's size come out as the enlargement of their small twin's
// output, deeper samples as the 8-bit output shifted, limited-range video
// stays within 16..235, and an interlaced picture is judged from both
// fields; formats the element does not take are named at negotiation.
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pipeline_capture.h"
#include "zanfor_stream.h"

namespace {

using zanfor::gst_test::PipelineRun;
using zanfor::gst_test::feed_appsrc;
using zanfor::gst_test::run_pipeline;
using zanfor::gst_test::video_caps;

using Bytes = std::vector<uint8_t>;

struct Pushed {
    const std::vector<Bytes> *buffers;
    std::size_t next = 0;
    guint flags = 0;  // on every buffer: a set of GstBufferFlags, which no one enumerator holds
};

void push_next(GstAppSrc *src, guint, gpointer user_data) {
    auto &state = *static_cast<Pushed *>(user_data);
    if (state.next == state.buffers->size()) {
        gst_app_src_end_of_stream(src);
        return;
    }
    const Bytes &bytes = (*state.buffers)[state.next];
    GstBuffer *buffer = gst_buffer_new_memdup(bytes.data(), bytes.size());
    GST_BUFFER_PTS(buffer) = state.next * GST_SECOND / 30;
    GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
    GST_BUFFER_FLAG_SET(buffer, state.flags);
    ++state.next;
    gst_app_src_push_buffer(src, buffer);
}

// The buffers through appsrc (CAPS) ! zanforenhance PROPERTIES ! appsink;
// the luma of each picture that came out.
PipelineRun through_element(const std::vector<Bytes> &buffers, const std::string &caps,
                            const std::string &properties, guint flags = 0) {
    Pushed state{&buffers, 0, flags};
    return run_pipeline("appsrc name=src format=time ! zanforenhance " + properties + " ! appsink name=out",
                        feed_appsrc(caps, push_next, &state));
}

std::vector<Bytes> luma_out(const std::vector<Bytes> &buffers, const std::string &caps, const std::string &properties,
                            guint flags = 0) {
    const PipelineRun run = through_element(buffers, caps, properties, flags);
    EXPECT_TRUE(run.reached_eos) << run.error;
    std::vector<Bytes> luma;
    for (const auto &picture : run.pictures) luma.push_back(picture.components.at(0).samples);
    return luma;
}

// Dark grey pictures with some bright samples, of a width that is a
// multiple of 4, so that GRAY8 rows carry no padding.
Bytes dark_plane(uint32_t width, uint32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes plane(std::size_t{width} * height);
    for (auto &v : plane) {
        const uint32_t r = random();
        v = static_cast<uint8_t>((r & 0xF) == 0 ? 120 + (r >> 8) % 136 : 8 + (r >> 8) % 90);
    }
    return plane;
}

// The nearest-neighbour k-times enlargement, of samples of 1 or 2 bytes.
Bytes enlarged(const Bytes &plane, uint32_t width, uint32_t height, uint32_t k, std::size_t bytes = 1) {
    Bytes out(plane.size() * k * k);
    for (uint32_t y = 0; y < height * k; ++y)
        for (uint32_t x = 0; x < width * k; ++x)
            std::memcpy(&out[(std::size_t{y} * width * k + x) * bytes],
                        &plane[(std::size_t{y / k} * width + x / k) * bytes], bytes);
    return out;
}

// 16-bit little-endian words v << shift.
Bytes words_of(const Bytes &samples, uint32_t shift) {
    Bytes words(2 * samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const uint32_t v = uint32_t{samples[i]} << shift;
        words[2 * i] = static_cast<uint8_t>(v);
        words[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return words;
}

// A frame that is the k-times enlargement of one within the library's size
// comes out as the enlargement of that one's output, in both modes and with
// smoothing; as 8-bit and as 16-bit words.
TEST(ZanforEnhanceLargeFrames, EnlargedFramesComeOutEnlarged) {
    struct Case {
        uint32_t width, height, k;
        const char *format;
        const char *properties;
    };
    for (const Case c : {Case{1920, 1080, 2, "GRAY8", "mode=dark-curve strength=9"},
                         Case{1920, 1080, 2, "GRAY16_LE", "mode=black-stretch strength=6 smooth=5"},
                         Case{1368, 768, 3, "GRAY8", "mode=black-stretch strength=10 edges=library"}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.k) + " " + c.format);
        const bool words = std::string(c.format) == "GRAY16_LE";
        std::vector<Bytes> small, large;
        for (uint32_t i = 0; i < 3; ++i) {
            const Bytes plane = dark_plane(c.width, c.height, 80 + i);
            const Bytes big = enlarged(plane, c.width, c.height, c.k);
            small.push_back(words ? words_of(plane, 8) : plane);
            large.push_back(words ? words_of(big, 8) : big);
        }
        const auto small_out = luma_out(small, video_caps(c.format, c.width, c.height), c.properties);
        const auto large_out = luma_out(large, video_caps(c.format, c.width * c.k, c.height * c.k), c.properties);
        ASSERT_EQ(small_out.size(), 3u);
        ASSERT_EQ(large_out.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const Bytes expected = enlarged(small_out[i], c.width, c.height, c.k, words ? 2 : 1);
            EXPECT_TRUE(large_out[i] == expected) << "picture " << i;
        }
    }
}

// A b-bit picture whose samples are 8-bit values shifted left by b - 8
// comes out as the 8-bit output shifted, low-aligned and in the top bits of
// P010 and P016.
TEST(ZanforEnhanceDeepSamples, ShiftedEightBitValuesComeOutShifted) {
    struct Case {
        const char *format;
        uint32_t shift;  // of the 8-bit value within the word
        uint32_t width, height;
    };
    for (const Case c : {Case{"I420_10LE", 2, 352, 288}, Case{"I420_12LE", 4, 176, 144},
                         Case{"GRAY16_LE", 8, 352, 240}, Case{"P010_10LE", 8, 352, 288},
                         Case{"P016_LE", 8, 176, 144}, Case{"I420_10LE", 2, 1920, 1080}}) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width));
        const Bytes eight = dark_plane(c.width, c.height, 90);
        const bool grey = std::string(c.format) == "GRAY16_LE";
        // Chroma planes (of 4:2:0) after the luma: neutral grey.
        const std::size_t chroma = grey ? 0 : std::size_t{c.width} * c.height / 2;
        Bytes deep = words_of(eight, c.shift);
        deep.resize(deep.size() + 2 * chroma, 0x20);
        Bytes eight_frame = eight;
        eight_frame.resize(eight.size() + chroma, 0x80);
        const char *full = grey ? "" : ",colorimetry=1:4:0:0";
        const auto out8 =
            luma_out({eight_frame}, video_caps(grey ? "GRAY8" : "I420", c.width, c.height, full), "mode=black-stretch strength=9");
        const auto out = luma_out({deep}, video_caps(c.format, c.width, c.height, full), "mode=black-stretch strength=9");
        ASSERT_EQ(out8.size(), 1u);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(out[0] == words_of(out8[0], c.shift));
        EXPECT_NE(out8[0], eight) << "the picture did not change";
    }
}

// Limited range as the colorimetry says (and as YUV without one is taken):
// a clip of luma 20..83 stays within 16..235, is the stream layer's
// limited-range result, and is not the full-range one.
TEST(ZanforEnhanceRange, LimitedRangeStaysWithinIt) {
    const uint32_t width = 352, height = 288;
    Bytes frame = dark_plane(width, height, 95);
    for (auto &v : frame) v = static_cast<uint8_t>(20 + v % 64);
    frame.resize(frame.size() * 3 / 2, 0x80);
    for (const char *mode : {"mode=dark-curve strength=10", "mode=black-stretch strength=5",
                             "mode=black-stretch strength=10"}) {
        SCOPED_TRACE(mode);
        const auto limited = luma_out({frame}, video_caps("I420", width, height, ",colorimetry=2:4:0:0"), mode);
        const auto unsaid = luma_out({frame}, video_caps("I420", width, height), mode);
        const auto full = luma_out({frame}, video_caps("I420", width, height, ",colorimetry=1:4:0:0"), mode);
        ASSERT_EQ(limited.size(), 1u);
        ASSERT_EQ(unsaid.size(), 1u);
        ASSERT_EQ(full.size(), 1u);
        EXPECT_TRUE(unsaid[0] == limited[0]) << "YUV without a range is not taken as limited";
        EXPECT_TRUE(limited[0] != full[0]) << "the range made no difference";
        Bytes expected(frame.begin(), frame.begin() + width * height);
        ZanforStreamSettings settings;
        zanfor_stream_default_settings(&settings);
        settings.mode = std::string(mode).find("dark") != std::string::npos ? 1 : 2;
        settings.strength = std::string(mode).ends_with("10") ? 10 : 5;
        ZanforStream *stream = zanfor_stream_new(&settings);
        ZanforPlane plane = zanfor_plane_8bit(expected.data(), width, width, height);
        plane.range = ZANFOR_RANGE_LIMITED;
        ASSERT_EQ(zanfor_stream_process_frame(stream, &plane, nullptr), 0);
        zanfor_stream_free(stream);
        EXPECT_TRUE(limited[0] == expected) << "not the stream layer's limited-range result";
        for (const uint8_t v : limited[0]) {
            ASSERT_GE(v, 16);
            ASSERT_LE(v, 235);
        }
    }
}

// An interlaced picture and the same picture with its fields swapped get
// the same map, so the output of one is the other's with its fields
// swapped; read as progressive they differ (every fourth row of a wide
// frame is of one field).
TEST(ZanforEnhanceInterlace, FieldSwappedPictureGetsTheSameMap) {
    const uint32_t width = 720, height = 576;
    Bytes picture = dark_plane(width, height, 97);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t &v = picture[std::size_t{y} * width + x];
            v = static_cast<uint8_t>((y % 2 ? 120 : 30) + v % 16);
        }
    const auto swap_fields = [&](const Bytes &in) {
        Bytes out = in;
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(&out[std::size_t{y} * width], &in[std::size_t{y ^ 1} * width], width);
        return out;
    };
    const Bytes swapped = swap_fields(picture);
    const std::string mode = "mode=dark-curve strength=10";
    const std::string interlaced = ",interlace-mode=interleaved,field-order=top-field-first";
    const auto a = luma_out({picture}, video_caps("GRAY8", width, height, interlaced.c_str()), mode);
    const auto b = luma_out({swapped}, video_caps("GRAY8", width, height, interlaced.c_str()), mode);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_TRUE(swap_fields(a[0]) == b[0]) << "the two field orders were judged differently";
    // Mixed: the buffer's flag says which pictures are interlaced.
    const guint flagged = GST_VIDEO_BUFFER_FLAG_INTERLACED | GST_VIDEO_BUFFER_FLAG_TFF;
    const auto m = luma_out({picture}, video_caps("GRAY8", width, height, ",interlace-mode=mixed"), mode, flagged);
    const auto n = luma_out({swapped}, video_caps("GRAY8", width, height, ",interlace-mode=mixed"), mode, flagged);
    ASSERT_EQ(m.size(), 1u);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_TRUE(swap_fields(m[0]) == n[0]) << "a buffer flagged interlaced was judged from one field";
    EXPECT_TRUE(m[0] == a[0]);
    const auto p = luma_out({picture}, video_caps("GRAY8", width, height), mode);
    const auto q = luma_out({swapped}, video_caps("GRAY8", width, height), mode);
    ASSERT_EQ(p.size(), 1u);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_TRUE(swap_fields(p[0]) != q[0]) << "the fixture must tell one field from both";
}

// A format whose first plane is not full-resolution luma in the machine's
// order is refused at negotiation, named, with what to do.
TEST(ZanforEnhanceNegotiation, FormatsNotTakenAreNamed) {
    for (const char *format : {"YUY2", "I420_10BE", "v210", "RGBx"}) {
        SCOPED_TRACE(format);
        const PipelineRun run = through_element({Bytes(720 * 576 * 4, 40)}, video_caps(format, 720, 576), "");
        EXPECT_FALSE(run.reached_eos);
        EXPECT_NE(run.error.find("not-negotiated"), std::string::npos) << run.error;
        ASSERT_EQ(run.warnings.size(), 1u);
        EXPECT_NE(run.warnings[0].find(std::string("Format ") + format + " is not taken"), std::string::npos)
            << run.warnings[0];
        EXPECT_NE(run.warnings[0].find("videoconvert"), std::string::npos) << run.warnings[0];
    }
}

}  // namespace
