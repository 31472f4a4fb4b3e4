// SPDX-License-Identifier: BSD-2-Clause
// zanforenhance against buffers whose layout lies: a GstVideoMeta that puts
// the luma plane past the end of the buffer (a stride or an offset too
// large), and a buffer shorter than its caps. GStreamer maps such buffers
// without complaint, so the element itself must refuse them with an element
// error, before the library reads or writes a byte. Each buffer wraps an
// allocation of exactly its size, so an over-read or over-write is an
// AddressSanitizer report in the asan preset; every buffer's bytes are
// compared afterwards too. A truthful padded layout must still be enhanced.
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pipeline_capture.h"
#include "zanfor_rizazeridez.h"

namespace {

using zanfor::gst_test::PipelineRun;
using zanfor::gst_test::feed_appsrc;
using zanfor::gst_test::run_pipeline;
using zanfor::gst_test::video_caps;

constexpr int kWidth = 176;
constexpr int kHeight = 144;

// One buffer to push: its bytes (the allocation is exactly this size) and,
// when planes is not empty, the video meta that describes them.
struct LyingBuffer {
    std::vector<uint8_t> bytes;
    GstVideoFormat format = GST_VIDEO_FORMAT_GRAY8;
    std::vector<gsize> offsets;
    std::vector<gint> strides;
};

// Samples that both modes change: a dark ramp.
std::vector<uint8_t> dark_bytes(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(20 + (i * 7 + i / 176) % 90);
    return bytes;
}

struct PushState {
    LyingBuffer *buffer;
    bool pushed = false;
};

void on_need_data(GstAppSrc *src, guint /*length*/, gpointer user_data) {
    auto &state = *static_cast<PushState *>(user_data);
    if (state.pushed) {
        gst_app_src_end_of_stream(src);
        return;
    }
    state.pushed = true;
    LyingBuffer &lying = *state.buffer;
    // The memory is the test's own vector; GStreamer only borrows it.
    GstBuffer *buffer = gst_buffer_new_wrapped_full(static_cast<GstMemoryFlags>(0), lying.bytes.data(),
                                                    lying.bytes.size(), 0, lying.bytes.size(), nullptr, nullptr);
    if (!lying.offsets.empty()) {
        gsize offsets[GST_VIDEO_MAX_PLANES] = {};
        gint strides[GST_VIDEO_MAX_PLANES] = {};
        for (std::size_t p = 0; p < lying.offsets.size(); ++p) {
            offsets[p] = lying.offsets[p];
            strides[p] = lying.strides[p];
        }
        gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, lying.format, kWidth, kHeight,
                                       static_cast<guint>(lying.offsets.size()), offsets, strides);
    }
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
    gst_app_src_push_buffer(src, buffer);
}

// Pushes the buffer through appsrc ! zanforenhance ! appsink.
PipelineRun push_through_element(LyingBuffer &buffer, const char *mode = "black-stretch", int strength = 8) {
    PushState state{&buffer};
    const std::string format = gst_video_format_to_string(buffer.format);
    // Full range, so that the element gives the library's bytes (grey is full range anyway).
    const std::string caps = video_caps(format, kWidth, kHeight, format == "GRAY8" ? "" : ",colorimetry=1:4:0:0");
    return run_pipeline("appsrc name=src format=time ! zanforenhance mode=" + std::string(mode) +
                            " strength=" + std::to_string(strength) + " ! appsink name=out",
                        feed_appsrc(caps, on_need_data, &state));
}

// The run must end in the element's error, naming `expected`, with nothing
// delivered and not one byte of the buffer changed.
void expect_refused(LyingBuffer buffer, const std::string &expected) {
    const std::vector<uint8_t> before = buffer.bytes;
    const PipelineRun run = push_through_element(buffer);
    EXPECT_FALSE(run.reached_eos) << "the pipeline ended with success";
    EXPECT_NE(run.error.find("zanforenhance"), std::string::npos) << run.error;
    EXPECT_NE(run.error.find(expected), std::string::npos) << run.error;
    EXPECT_TRUE(run.pictures.empty());
    EXPECT_TRUE(buffer.bytes == before) << "the refused buffer was written";
}

TEST(ZanforEnhanceBufferChecks, Gray8MetaStrideLargerThanTheBufferIsAnError) {
    // 176 x 144 bytes, but the meta claims rows 4096 bytes apart:
    // (144 - 1) * 4096 + 176 = 585,904 bytes would be touched.
    expect_refused({dark_bytes(25344), GST_VIDEO_FORMAT_GRAY8, {0}, {4096}},
                   "stride 4096 at offset 0 needs 585904 bytes, but the buffer maps 25344");
}

TEST(ZanforEnhanceBufferChecks, I420MetaLumaStrideOfTwiceTheWidthIsAnError) {
    // A 38,016-byte I420 buffer laid out tightly, but a luma stride of 352.
    expect_refused({dark_bytes(38016), GST_VIDEO_FORMAT_I420, {0, 25344, 31680}, {352, 88, 88}},
                   "stride 352 at offset 0 needs 50512 bytes, but the buffer maps 38016");
}

TEST(ZanforEnhanceBufferChecks, PaddedGray8MetaOneByteShortIsAnError) {
    // The padded layout below, with the buffer ending one byte before the
    // last sample of the last row.
    expect_refused({dark_bytes(64 + 143 * 256 + 176 - 1), GST_VIDEO_FORMAT_GRAY8, {64}, {256}},
                   "stride 256 at offset 64 needs 36848 bytes, but the buffer maps 36847");
}

TEST(ZanforEnhanceBufferChecks, Gray8MetaOffsetNearTheEndIsAnError) {
    // The plane would start 200 bytes before the end of the buffer.
    expect_refused({dark_bytes(25344), GST_VIDEO_FORMAT_GRAY8, {25144}, {176}},
                   "stride 176 at offset 25144 needs 50488 bytes, but the buffer maps 25344");
}

TEST(ZanforEnhanceBufferChecks, Gray8MetaOffsetPastTheEndIsAnError) {
    // GStreamer cannot map this plane at all.
    expect_refused({dark_bytes(25344), GST_VIDEO_FORMAT_GRAY8, {25344}, {176}}, "cannot be mapped");
}

TEST(ZanforEnhanceBufferChecks, Gray8MetaStrideBelowTheWidthIsAnError) {
    expect_refused({dark_bytes(25344), GST_VIDEO_FORMAT_GRAY8, {0}, {175}}, "stride 175 is below the row's 176 bytes");
}

TEST(ZanforEnhanceBufferChecks, BufferShorterThanItsCapsIsAnError) {
    // No meta: the caps say 25,344 bytes, the buffer holds one row less.
    expect_refused({dark_bytes(25344 - 176), GST_VIDEO_FORMAT_GRAY8, {}, {}}, "cannot be mapped");
}

// A truthful layout with padding: the luma starts 64 bytes in, rows are 256
// bytes apart, and the buffer ends exactly at the last sample of the last
// row (the check's boundary). The element must enhance it, leave every byte
// outside the samples alone, and deliver the library's result.
TEST(ZanforEnhanceBufferChecks, PaddedGray8BufferEndingAtItsLastSampleIsEnhanced) {
    constexpr std::size_t kOffset = 64;
    constexpr int kStride = 256;
    const std::size_t size = kOffset + std::size_t{kHeight - 1} * kStride + kWidth;
    LyingBuffer buffer{dark_bytes(size), GST_VIDEO_FORMAT_GRAY8, {kOffset}, {kStride}};
    const std::vector<uint8_t> before = buffer.bytes;

    std::vector<uint8_t> expected = before;
    ASSERT_EQ(ContrastEnhanceInterface(expected.data() + kOffset, kStride, kWidth, kHeight, ENHANCE_MODE_DARK_CURVE, 7),
              ENHANCE_STATUS_OK);
    ASSERT_NE(expected, before);

    const PipelineRun run = push_through_element(buffer, "dark-curve", 7);
    ASSERT_TRUE(run.reached_eos) << run.error;
    ASSERT_EQ(run.pictures.size(), 1u);
    EXPECT_EQ(run.pictures[0].luma_stride, kStride);
    // The element worked in place on the test's own memory.
    EXPECT_TRUE(buffer.bytes == expected) << "the padded buffer is not the library's result";
    std::vector<uint8_t> compact;
    for (int y = 0; y < kHeight; ++y)
        compact.insert(compact.end(), expected.begin() + static_cast<std::ptrdiff_t>(kOffset + y * kStride),
                       expected.begin() + static_cast<std::ptrdiff_t>(kOffset + y * kStride + kWidth));
    EXPECT_TRUE(run.pictures[0].components.at(0).samples == compact);
}

// The same for I420 with every plane padded and the chroma after the luma.
TEST(ZanforEnhanceBufferChecks, PaddedI420BufferIsEnhancedAndItsChromaUntouched) {
    constexpr int kLumaStride = 192;
    constexpr int kChromaStride = 96;
    const gsize u_offset = std::size_t{kHeight} * kLumaStride + 32;
    const gsize v_offset = u_offset + std::size_t{kHeight / 2} * kChromaStride;
    const std::size_t size = v_offset + std::size_t{kHeight / 2 - 1} * kChromaStride + kWidth / 2;
    LyingBuffer buffer{dark_bytes(size), GST_VIDEO_FORMAT_I420, {0, u_offset, v_offset},
                       {kLumaStride, kChromaStride, kChromaStride}};
    std::vector<uint8_t> expected = buffer.bytes;
    ASSERT_EQ(ContrastEnhanceInterface(expected.data(), kLumaStride, kWidth, kHeight, ENHANCE_MODE_BLACK_STRETCH, 8),
              ENHANCE_STATUS_OK);

    const PipelineRun run = push_through_element(buffer);
    ASSERT_TRUE(run.reached_eos) << run.error;
    ASSERT_EQ(run.pictures.size(), 1u);
    EXPECT_TRUE(buffer.bytes == expected) << "the padded I420 buffer is not the library's result";
}

}  // namespace
