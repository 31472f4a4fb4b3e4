// SPDX-License-Identifier: BSD-2-Clause
// Runs a GStreamer pipeline that ends in an appsink named "out" and keeps a
// copy of every picture that reaches it, one compact array per component;
// feeds an appsrc named "src" from the test's own callback.
#pragma once

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zanfor::gst_test {

struct Component {
    int width = 0;
    int height = 0;
    int sample_bytes = 1;          // 2 for samples of 9 to 16 bits
    std::vector<uint8_t> samples;  // width * height samples of sample_bytes each, row after row
};

struct Picture {
    std::string format;
    int luma_bits = 8;
    bool luma_high_aligned = false;  // P010, P012, P016
    int luma_stride = 0;  // as the buffer laid it out
    std::vector<Component> components;
};

struct PipelineRun {
    std::vector<Picture> pictures;
    bool reached_eos = false;
    std::string error;  // message and debug text of the first error, if any
    std::vector<std::string> warnings;  // message and debug text of each warning before the end
};

// Called on the streaming thread after picture `index` has been captured,
// before the next buffer is produced.
using AfterPicture = std::function<void(GstElement *pipeline, std::size_t index)>;

// Called once the pipeline is built, before it starts.
using BeforeStart = std::function<void(GstElement *pipeline)>;

// Raw video caps at 30 frames a second; extra is appended as written
// (",colorimetry=1:4:0:0" for full range).
std::string video_caps(const std::string &format, std::int64_t width, std::int64_t height,
                       const std::string &extra = "");

// Called on the streaming thread whenever appsrc wants a buffer.
using NeedData = void (*)(GstAppSrc *src, guint length, gpointer state);

// Gives the appsrc named "src" the caps and the callback, with its state.
BeforeStart feed_appsrc(const std::string &caps, NeedData need_data, void *state);

PipelineRun run_pipeline(const std::string &description, const BeforeStart &before_start = {},
                         const AfterPicture &after_picture = {});

}  // namespace zanfor::gst_test
