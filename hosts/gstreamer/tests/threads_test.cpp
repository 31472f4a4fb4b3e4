// SPDX-License-Identifier: BSD-2-Clause
// zanforenhance in a playing pipeline while, for a bounded time, other
// threads change its properties, change the caps upstream of it (size and
// format, so that it renegotiates) and seek with flushes. The pipeline must
// post no error, the element must keep handing buffers on all the while,
// and it must still do so once the other threads have stopped.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Only the main thread's polling is bounded by this; the workers run until told to stop, so they
// go on slightly longer.
constexpr auto kChaos = std::chrono::seconds(2);

// Runs on the streaming thread while the test thread reads the count, hence the atomic.
void count_buffer(GstElement*, GstBuffer*, GstPad*, gpointer counter) {
    static_cast<std::atomic<long>*>(counter)->fetch_add(1);
}

// Fails the test on an error message, and waits up to `wait` for one.
void expect_no_error(GstBus* bus, GstClockTime wait) {
    // The filtered pop discards messages of other types, so they don't pile up on the bus.
    while (GstMessage* message = gst_bus_timed_pop_filtered(bus, wait, GST_MESSAGE_ERROR)) {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        ADD_FAILURE() << error->message << " (" << (debug ? debug : "") << ")";
        g_clear_error(&error);
        g_free(debug);
        gst_message_unref(message);
        // Only the first pop may wait; after an error the loop just drains what is already queued.
        wait = 0;
    }
}

// Waits until the sink has counted `more` further buffers; false after 20 s.
bool more_buffers(const std::atomic<long>& counter, long more) {
    // The target counts from the moment of the call, so buffers that arrived earlier don't help.
    const long target = counter.load() + more;
    for (int i = 0; i < 2000 && counter.load() < target; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return counter.load() >= target;
}

TEST(ZanforEnhanceThreads, PropertiesCapsAndFlushingSeeksFromOtherThreads) {
    GError* error = nullptr;
    // The source has no num-buffers, so it doesn't end by itself. sync=false keeps the sink from
    // waiting on the clock, and fakesink emits handoff only with signal-handoffs=true.
    GstElement* pipeline = gst_parse_launch(
        "videotestsrc pattern=smpte ! capsfilter name=caps caps=video/x-raw,format=I420,width=352,height=288 "
        "! zanforenhance name=enhance ! fakesink name=out sync=false signal-handoffs=true",
        &error);
    ASSERT_NE(pipeline, nullptr) << (error ? error->message : "");
    GstElement* enhance = gst_bin_get_by_name(GST_BIN(pipeline), "enhance");
    GstElement* caps = gst_bin_get_by_name(GST_BIN(pipeline), "caps");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    std::atomic<long> buffers{0};
    g_signal_connect(sink, "handoff", G_CALLBACK(count_buffer), &buffers);
    GstBus* bus = gst_element_get_bus(pipeline);
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    ASSERT_TRUE(more_buffers(buffers, 5)) << "the pipeline never started";

    std::atomic<bool> stop{false};
    std::atomic<long> changes{0};
    // step is copied into the thread because the parameter is gone once this lambda returns.
    // Everything else is held by reference, so the threads must be joined before the test's locals
    // go.
    const auto until_stopped = [&](auto step) {
        return std::thread([&, step]() mutable {
            // Each fetch_add returns a different number, so no two threads share a seed. These
            // three increments also count as changes.
            std::mt19937 random(static_cast<unsigned>(changes.fetch_add(1)));
            while (!stop.load()) {
                step(random);
                changes.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 800));
            }
        });
    };
    std::vector<std::thread> threads;
    threads.push_back(until_stopped([&](std::mt19937& random) {
        static const char* const modes[] = {"dark-curve", "black-stretch"};
        static const char* const areas[] = {"full", "auto"};
        static const char* const edges[] = {"whole", "library"};
        gst_util_set_object_arg(G_OBJECT(enhance), "mode", modes[random() % 2]);
        // Strength stays within 0 to 10 and smooth within 0 to 29, values the element accepts.
        g_object_set(enhance, "strength", static_cast<guint>(random() % 11), "smooth",
                     static_cast<guint>(random() % 30), nullptr);
        gst_util_set_object_arg(G_OBJECT(enhance), "active-area", areas[random() % 2]);
        gst_util_set_object_arg(G_OBJECT(enhance), "edges", edges[random() % 2]);
    }));
    threads.push_back(until_stopped([&](std::mt19937& random) {
        static const char* const formats[] = {"I420", "NV12", "GRAY8", "Y444", "Y42B"};
        // Widths run from 176 to 575 and heights from 144 to 443, odd sizes included.
        GstCaps* wanted = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, formats[random() % 5], "width",
                                              G_TYPE_INT, static_cast<int>(176 + random() % 400), "height",
                                              G_TYPE_INT, static_cast<int>(144 + random() % 300), nullptr);
        g_object_set(caps, "caps", wanted, nullptr);
        // The capsfilter keeps its own reference, so this one is released on every step.
        gst_caps_unref(wanted);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }));
    threads.push_back(until_stopped([&](std::mt19937& random) {
        // Targets run from 0 to 9.9 s in tenths: 37 gives 37 * GST_SECOND / 10, or 3.7 s.
        gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                                static_cast<gint64>(random() % 100) * GST_SECOND / 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }));
    const long before = buffers.load();
    const auto end = std::chrono::steady_clock::now() + kChaos;
    while (std::chrono::steady_clock::now() < end) expect_no_error(bus, 50 * GST_MSECOND);
    stop = true;
    // The workers use the pipeline and its elements, so they must finish before the references are
    // dropped below.
    for (std::thread& thread : threads) thread.join();

    // Three of these are the seeds, so passing takes at least 28 completed steps.
    EXPECT_GT(changes.load(), 30);
    EXPECT_GT(buffers.load(), before) << "no buffer went through while the settings changed";
    EXPECT_TRUE(more_buffers(buffers, 20)) << "the pipeline stalled after the changes";
    // Collects errors posted since the polling loop ended, without waiting.
    expect_no_error(bus, 0);
    // Going to NULL ends the streaming thread, so count_buffer can't touch the local counter after
    // the test returns.
    EXPECT_EQ(gst_element_set_state(pipeline, GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
    gst_object_unref(bus);
    gst_object_unref(sink);
    gst_object_unref(caps);
    gst_object_unref(enhance);
    gst_object_unref(pipeline);
}

}  // namespace
