// SPDX-License-Identifier: BSD-2-Clause
#include "pipeline_capture.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

namespace zanfor::gst_test {
namespace {

// Shared by run_pipeline and the sink's callback. The streaming thread fills pictures while
// run_pipeline waits on the bus, so the list may be read only once the pipeline has stopped. Both
// pointers are borrowed.
struct CaptureState {
    GstElement *pipeline = nullptr;
    const AfterPicture *after_picture = nullptr;
    std::vector<Picture> pictures;
};

// Packs each component into a contiguous array without row padding, so pictures can be compared
// whole even if their strides differ.
Picture copy_picture(const GstVideoFrame &frame) {
    Picture picture;
    picture.format = gst_video_format_to_string(GST_VIDEO_FRAME_FORMAT(&frame));
    picture.luma_stride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, 0);
    picture.luma_bits = static_cast<int>(GST_VIDEO_FRAME_COMP_DEPTH(&frame, 0));
    // The shift is the number of unused low bits: 6 for P010, whose 10 bits sit at the top of a
    // 16-bit sample, and 0 for I420_10LE.
    picture.luma_high_aligned = GST_VIDEO_FORMAT_INFO_SHIFT(frame.info.finfo, 0) > 0;
    for (guint c = 0; c < GST_VIDEO_FRAME_N_COMPONENTS(&frame); ++c) {
        Component component;
        component.width = GST_VIDEO_FRAME_COMP_WIDTH(&frame, c);
        component.height = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, c);
        component.sample_bytes = GST_VIDEO_FRAME_COMP_DEPTH(&frame, c) > 8 ? 2 : 1;
        const auto *data = static_cast<const uint8_t *>(GST_VIDEO_FRAME_COMP_DATA(&frame, c));
        const int stride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, c);
        const int step = GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, c);
        component.samples.reserve(static_cast<std::size_t>(component.width) * component.height *
                                  component.sample_bytes);
        // The step is the distance between two samples of one component. In NV12, U and V share a
        // plane with a step of 2, and in P010 the step is 4, so byte 1 of the chroma sample at x =
        // 3 lies 13 bytes into the row.
        for (int y = 0; y < component.height; ++y)
            for (int x = 0; x < component.width; ++x)
                for (int b = 0; b < component.sample_bytes; ++b)
                    component.samples.push_back(data[y * stride + x * step + b]);
        picture.components.push_back(std::move(component));
    }
    return picture;
}

// Runs on the streaming thread for each picture. The returned flow value travels upstream, so an
// error here ends the stream.
GstFlowReturn on_new_sample(GstAppSink *sink, gpointer user_data) {
    auto &state = *static_cast<CaptureState *>(user_data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (sample == nullptr) return GST_FLOW_ERROR;

    GstVideoInfo info;
    GstVideoFrame frame;
    // Stays an error unless the caps parse and the buffer maps, so a picture that cannot be read
    // fails the run instead of going missing.
    GstFlowReturn result = GST_FLOW_ERROR;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
        gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        state.pictures.push_back(copy_picture(frame));
        gst_video_frame_unmap(&frame);
        result = GST_FLOW_OK;
    }
    gst_sample_unref(sample);
    // The pointer test comes first, then the test for an empty std::function. The picture is
    // already stored, so its zero-based index is the size less one.
    if (result == GST_FLOW_OK && state.after_picture && *state.after_picture)
        (*state.after_picture)(state.pipeline, state.pictures.size() - 1);
    return result;
}

// The text of an error or a warning message.
std::string describe_message(GstMessage *message) {
    GError *error = nullptr;
    gchar *debug = nullptr;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING)
        gst_message_parse_warning(message, &error, &debug);
    else
        gst_message_parse_error(message, &error, &debug);
    // The text is copied into the string before the GError and the debug text are freed below.
    std::string text = error ? error->message : "unknown error";
    if (debug) text += std::string(" (") + debug + ")";
    g_clear_error(&error);
    g_free(debug);
    return text;
}

}  // namespace

// The description must contain an appsink named out. The call blocks until end of stream, an error
// or a timeout, and the hooks run in between: before_start once before playing, after_picture
// after each captured picture.
PipelineRun run_pipeline(const std::string &description, const BeforeStart &before_start,
                         const AfterPicture &after_picture) {
    PipelineRun run;
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.c_str(), &error);
    // gst_parse_launch can return a pipeline and an error together. That counts as a failure too,
    // and the partial pipeline is released.
    if (pipeline == nullptr || error != nullptr) {
        run.error = std::string("could not build '") + description + "': " + (error ? error->message : "?");
        g_clear_error(&error);
        if (pipeline) gst_object_unref(pipeline);
        return run;
    }

    CaptureState state;
    state.pipeline = pipeline;
    state.after_picture = &after_picture;
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = on_new_sample;
    // The sink copies the callback table but keeps the bare pointer to state, which lives on this
    // stack frame. The pipeline must therefore be stopped before the function returns.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &state, nullptr);
    // Pictures are taken as fast as they arrive instead of at the pace of the clock.
    g_object_set(sink, "sync", FALSE, nullptr);
    if (before_start) before_start(pipeline);

    GstBus *bus = gst_element_get_bus(pipeline);
    // A failed start does not return early. The bus is still read, and an error message found
    // there replaces this general text.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        run.error = "could not start the pipeline";
    GstMessage *message = nullptr;
    // Warnings are collected and the wait goes on. The limit of 120 seconds applies to each wait,
    // so a warning starts it afresh.
    while ((message = gst_bus_timed_pop_filtered(
                bus, 120 * GST_SECOND,
                static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_WARNING))) != nullptr &&
           GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING) {
        run.warnings.push_back(describe_message(message));
        gst_message_unref(message);
    }
    if (message == nullptr) {
        run.error = "timed out";
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        run.reached_eos = true;
    } else {
        run.error = describe_message(message);
    }
    if (message) gst_message_unref(message);

    // Going to NULL stops the streaming thread, after which state.pictures can be moved out. An
    // element must also be in this state before its last reference is dropped.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    run.pictures = std::move(state.pictures);
    return run;
}

// extra is appended as it stands, so it has to bring its own leading comma. The 64-bit sizes allow
// caps with numbers beyond the range of int.
std::string video_caps(const std::string &format, std::int64_t width, std::int64_t height, const std::string &extra) {
    return "video/x-raw,format=" + format + ",width=" + std::to_string(width) + ",height=" + std::to_string(height) +
           ",framerate=30/1" + extra;
}

// The returned hook holds its own copy of the caps text but only the bare state pointer, which
// must stay valid while the pipeline runs. The description needs an appsrc named src.
BeforeStart feed_appsrc(const std::string &caps, NeedData need_data, void *state) {
    return [caps, need_data, state](GstElement *pipeline) {
        GstElement *src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
        GstCaps *parsed = gst_caps_from_string(caps.c_str());
        gst_app_src_set_caps(GST_APP_SRC(src), parsed);
        gst_caps_unref(parsed);
        GstAppSrcCallbacks callbacks{};
        callbacks.need_data = need_data;
        gst_app_src_set_callbacks(GST_APP_SRC(src), &callbacks, state, nullptr);
        gst_object_unref(src);
    };
}

}  // namespace zanfor::gst_test
