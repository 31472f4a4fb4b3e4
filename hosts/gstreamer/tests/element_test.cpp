// SPDX-License-Identifier: BSD-2-Clause
// zanforenhance in real pipelines: every picture that leaves the element must
// hold the library's result for the picture that entered it, in the luma,
// and the untouched chroma. The input is the same videotestsrc stream run
// through a pipeline without the element.
#include <gst/app/gstappsrc.h>
#include <gst/controller/gstdirectcontrolbinding.h>
#include <gst/controller/gstinterpolationcontrolsource.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pipeline_capture.h"
#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

namespace {

using zanfor::gst_test::Picture;
using zanfor::gst_test::PipelineRun;
using zanfor::gst_test::run_pipeline;

// The build's plugin, a registry of the tests' own instead of the user's,
// and plugins scanned in this process (a sanitizer build's plugin cannot be
// loaded by the uninstrumented gst-plugin-scanner).
class GStreamerEnvironment : public ::testing::Environment {
public:
    // These variables are read while gst_init loads the plugin registry, so they must be set
    // before that call. The environment runs once, ahead of the first test, so the tests build
    // their pipelines without initialising GStreamer themselves.
    void SetUp() override {
        g_setenv("GST_PLUGIN_PATH", ZANFOR_GST_PLUGIN_DIR, TRUE);
        g_setenv("GST_REGISTRY", ZANFOR_GST_REGISTRY, TRUE);
        g_setenv("GST_REGISTRY_FORK", "no", TRUE);
        gst_init(nullptr, nullptr);
        // A GLib warning or critical, e.g. a failed g_return_if_fail, ends the test.
        g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL));
    }
};

// What is in force for a single picture. A strength of 0 stands for a picture that must come out
// unchanged.
struct Settings {
    EnhanceMode mode;
    EnhanceStrength strength;
};

// One reproducible input. The same description is turned into pipeline text twice, once with the
// element and once without it, so both runs start from the same pictures.
struct Stream {
    const char *format;
    int width;
    int height;
    const char *source;  // videotestsrc properties
    int buffers;
};

// Full range (grey is full range anyway), so that the element gives the
// library's bytes.
std::string source_of(const Stream &stream) {
    // rfind with position 0 tests for a prefix: GRAY8 and GRAY16_LE match, I420 does not. The YUV
    // formats need the range spelled out in the caps, because a limited-range stream would not
    // match the full-range result computed in library_luma.
    const bool grey = std::string(stream.format).rfind("GRAY", 0) == 0;
    return "videotestsrc num-buffers=" + std::to_string(stream.buffers) + " " + stream.source +
           " ! video/x-raw,format=" + stream.format + ",width=" + std::to_string(stream.width) +
           ",height=" + std::to_string(stream.height) + ",framerate=30/1" + (grey ? "" : ",colorimetry=1:4:0:0");
}

// The reference run. Its pictures serve both as the input for the expected luma and as the
// expected values of the other components.
PipelineRun run_input(const Stream &stream) {
    return run_pipeline(source_of(stream) + " ! appsink name=out");
}

// The library's bytes for an 8-bit picture it takes; for deeper or larger
// ones, what the stream layer makes of the picture alone, with the
// library's edges, at full range.
std::vector<uint8_t> library_luma(const Picture &input, Settings settings) {
    const auto &luma = input.components.at(0);
    // Both paths below work in place, so they get a copy. The caller still needs the input's own
    // samples to count the changed pictures.
    std::vector<uint8_t> samples = luma.samples;
    // Strength 0 is expected to be a pass-through, so neither the library nor the stream layer is
    // asked.
    if (settings.strength == 0) return samples;
    const auto width = static_cast<uint32_t>(luma.width), height = static_cast<uint32_t>(luma.height);
    // A P010 picture of 353 x 288 has 10 luma bits and goes to the stream layer despite its small
    // size. An 8-bit picture goes there only when one of its sides exceeds the library's maximum.
    if (input.luma_bits == 8 && width <= ENHANCE_MAX_WIDTH && height <= ENHANCE_MAX_HEIGHT) {
        // The stride equals the width here because the capture has already dropped the row
        // padding.
        EXPECT_EQ(ContrastEnhanceInterface(samples.data(), width, width, height, settings.mode, settings.strength),
                  ENHANCE_STATUS_OK);
        return samples;
    }
    // The defaults are filled in first, then the three fields that matter are overwritten. In the
    // other order the defaults would wipe out the settings under test.
    ZanforStreamSettings stream_settings;
    zanfor_stream_default_settings(&stream_settings);
    stream_settings.mode = settings.mode;
    stream_settings.strength = settings.strength;
    stream_settings.edges = ZANFOR_EDGES_LIBRARY;
    // A new stream for each picture, freed at the end, so nothing learned from one picture can
    // reach the expected result of the next.
    ZanforStream *stream = zanfor_stream_new(&stream_settings);
    // The stride is in bytes while the width is in samples: 353 samples of two bytes give a stride
    // of 706. The helper describes an 8-bit plane, so the depth, alignment and range are corrected
    // afterwards, before the plane is processed.
    ZanforPlane plane = zanfor_plane_8bit(samples.data(), width * static_cast<uint32_t>(luma.sample_bytes), width,
                                          height);
    plane.bits = static_cast<uint32_t>(input.luma_bits);
    plane.alignment = input.luma_high_aligned ? ZANFOR_ALIGN_HIGH : ZANFOR_ALIGN_LOW;
    plane.range = ZANFOR_RANGE_FULL;
    EXPECT_EQ(zanfor_stream_process_frame(stream, &plane, nullptr), 0) << input.format << " " << width << "x" << height;
    zanfor_stream_free(stream);
    return samples;
}

// Compares every output picture with its input enhanced by the settings that
// were in force for it; returns how many pictures the element changed.
int expect_enhanced(const PipelineRun &input, const PipelineRun &output, const std::vector<Settings> &settings) {
    // The checks are EXPECT rather than ASSERT because a fatal assertion can only be used in a
    // function that returns void, and this one returns a count.
    EXPECT_TRUE(input.reached_eos) << input.error;
    EXPECT_TRUE(output.reached_eos) << output.error;
    EXPECT_EQ(output.pictures.size(), input.pictures.size());
    EXPECT_EQ(settings.size(), input.pictures.size());
    int changed = 0;
    // A difference in the number of pictures has been reported above. Stopping at the shortest
    // list lets the pictures that do exist still be compared without reading past an end.
    for (std::size_t i = 0; i < output.pictures.size() && i < input.pictures.size() && i < settings.size(); ++i) {
        const Picture &in = input.pictures[i];
        const Picture &out = output.pictures[i];
        EXPECT_EQ(out.format, in.format);
        // With differing component counts the loop over the components below could index past the
        // end of the output, so the picture is reported and skipped. It does not count as changed.
        if (out.components.size() != in.components.size()) {
            ADD_FAILURE() << "picture " << i << " has " << out.components.size() << " components";
            continue;
        }
        // Comparing inside EXPECT_TRUE keeps the sample values out of the failure message, which
        // names the picture instead.
        EXPECT_TRUE(out.components[0].samples == library_luma(in, settings[i]))
            << "luma of picture " << i << " is not the library's result";
        // Starting at 1 covers everything but the luma, including the alpha component of formats
        // such as A420 and AV12.
        for (std::size_t c = 1; c < in.components.size(); ++c)
            EXPECT_TRUE(out.components[c].samples == in.components[c].samples)
                << "component " << c << " of picture " << i << " changed";
        // Measured against the input, not the expected result, so that a caller can tell a real
        // enhancement from a comparison of two untouched streams.
        if (out.components[0].samples != in.components[0].samples) ++changed;
    }
    return changed;
}

// mode_nick goes into the pipeline text and settings.mode into the expected result, so both must
// name the same algorithm. A mismatch shows up as a luma failure.
struct FormatCase {
    Stream stream;
    const char *mode_nick;
    Settings settings;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FormatCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FormatCase &test, std::ostream *out) {
    *out << test.stream.format << " " << test.stream.width << "x" << test.stream.height << " " << test.mode_nick
         << " strength " << test.settings.strength;
}

class EveryFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(EveryFormat, LumaIsTheLibrarysResultAndChromaIsUntouched) {
    const FormatCase &test = GetParam();
    const PipelineRun input = run_input(test.stream);
    // edges=library must agree with ZANFOR_EDGES_LIBRARY in library_luma, otherwise the pictures
    // that take the stream layer's path would be compared under different rules.
    const PipelineRun output =
        run_pipeline(source_of(test.stream) + " ! zanforenhance mode=" + test.mode_nick +
                     " strength=" + std::to_string(test.settings.strength) + " edges=library ! appsink name=out");
    // The settings do not change during the stream, so they are repeated once for each input
    // picture.
    const int changed =
        expect_enhanced(input, output, std::vector<Settings>(input.pictures.size(), test.settings));
    EXPECT_GT(changed, 0) << "the element changed no picture, so the comparison proves nothing";
}

// Widths that are no multiple of 4 make GStreamer pad every row, so the luma
// stride exceeds the width; 353 and more switch both algorithms to their
// sparse statistics grids.
const Stream kGray8Small{"GRAY8", 176, 144, "pattern=smpte", 4};
// Odd in both directions: 177 luma samples sit in a row of 180 bytes, and the halved chroma rounds
// up to 89 x 73.
const Stream kI420Odd{"I420", 177, 145, "pattern=ball background-color=0xff202020 foreground-color=0xffa0a0a0", 6};
const Stream kYv12{"YV12", 322, 240, "pattern=zone-plate kx2=20 ky2=20 kt=1", 4};
const Stream kNv12Wide{"NV12", 353, 288, "pattern=ball background-color=0xff101010", 4};
const Stream kNv21{"NV21", 638, 481, "pattern=circular", 3};
const Stream kY42b{"Y42B", 721, 576, "pattern=pinwheel", 3};
const Stream kY444Largest{"Y444", 1920, 1088, "pattern=smpte", 2};
const Stream kGray8Largest{"GRAY8", 1920, 1088, "pattern=gradient", 2};
const Stream kY41b{"Y41B", 356, 240, "pattern=ball background-color=0xff181818", 3};
// The chroma is a quarter of the luma in both directions, rounded up: 179 x 147 gives 45 x 37.
const Stream kYuv9{"YUV9", 179, 147, "pattern=snow", 3};
const Stream kYvu9{"YVU9", 400, 300, "pattern=circular", 3};
const Stream kNv16{"NV16", 322, 242, "pattern=zone-plate kx2=20 ky2=20 kt=1", 3};
const Stream kNv61{"NV61", 640, 360, "pattern=pinwheel", 3};
const Stream kNv24{"NV24", 181, 145, "pattern=smpte", 3};
const Stream kA420{"A420", 354, 288, "pattern=ball background-color=0xff202020 foreground-color=0xffa0a0a0", 4};
const Stream kAv12{"AV12", 1280, 720, "pattern=spokes", 2};
// Deeper samples, low-aligned and in the top bits (P010, P012, P016).
const Stream kI420p10{"I420_10LE", 353, 288, "pattern=ball background-color=0xff202020", 3};
const Stream kI420p12{"I420_12LE", 177, 145, "pattern=smpte", 3};
const Stream kI422p10{"I422_10LE", 640, 360, "pattern=pinwheel", 2};
const Stream kI422p12{"I422_12LE", 322, 242, "pattern=circular", 2};
const Stream kY444p10{"Y444_10LE", 322, 240, "pattern=zone-plate kx2=20 ky2=20 kt=1", 2};
const Stream kY444p12{"Y444_12LE", 181, 145, "pattern=smpte", 2};
const Stream kY444p16{"Y444_16LE", 353, 241, "pattern=ball background-color=0xff181818", 2};
// Luma and chroma are two-byte samples with the chroma interleaved, so this format also exercises
// the sample step in the capture. It runs once with each algorithm.
const Stream kP010{"P010_10LE", 353, 288, "pattern=circular", 3};
const Stream kP012{"P012_LE", 322, 240, "pattern=smpte", 2};
const Stream kP016{"P016_LE", 640, 480, "pattern=ball background-color=0xff101010", 2};
const Stream kGray16{"GRAY16_LE", 176, 144, "pattern=gradient", 3};
const Stream kA420p10{"A420_10LE", 354, 288, "pattern=spokes", 2};
const Stream kA422p10{"A422_10LE", 178, 144, "pattern=pinwheel", 2};
const Stream kA444p10{"A444_10LE", 181, 145, "pattern=circular", 2};
// Frames above the library's largest, to the stream layer's.
const Stream kI420Uhd{"I420", 3840, 2160, "pattern=ball background-color=0xff202020", 2};
const Stream kP010Uhd{"P010_10LE", 3840, 2160, "pattern=smpte", 2};
// A single picture takes 7680 x 4320 x 1.5 = 49,766,400 bytes, and each run keeps a copy of its
// pictures until the comparison is over.
const Stream kNv12EightK{"NV12", 7680, 4320, "pattern=circular", 1};
// This is the upper end of the accepted range that the Negotiation tests expect, here with the
// pixels checked as well.
const Stream kGray8Largest8K{"GRAY8", 8192, 4352, "pattern=gradient", 1};

// No case uses strength 0, since the test demands at least one changed picture. A new entry must
// also use a pattern that its algorithm really alters.
INSTANTIATE_TEST_SUITE_P(
    Formats, EveryFormat,
    ::testing::Values(FormatCase{kGray8Small, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 10}},
                      FormatCase{kI420Odd, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 5}},
                      FormatCase{kI420Odd, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 9}},
                      FormatCase{kYv12, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 3}},
                      FormatCase{kNv12Wide, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 7}},
                      FormatCase{kNv21, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 8}},
                      FormatCase{kY42b, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 10}},
                      FormatCase{kY444Largest, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 6}},
                      FormatCase{kGray8Largest, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 9}},
                      FormatCase{kY41b, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 7}},
                      FormatCase{kYuv9, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 6}},
                      FormatCase{kYvu9, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 5}},
                      FormatCase{kNv16, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 4}},
                      FormatCase{kNv61, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 10}},
                      FormatCase{kNv24, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 8}},
                      FormatCase{kA420, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 9}},
                      FormatCase{kAv12, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 5}},
                      FormatCase{kI420p10, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 9}},
                      FormatCase{kI420p12, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 6}},
                      FormatCase{kI422p10, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 8}},
                      FormatCase{kI422p12, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 7}},
                      FormatCase{kY444p10, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 10}},
                      FormatCase{kY444p12, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 9}},
                      FormatCase{kY444p16, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 6}},
                      FormatCase{kP010, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 7}},
                      FormatCase{kP010, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 9}},
                      FormatCase{kP012, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 5}},
                      FormatCase{kP016, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 10}},
                      FormatCase{kGray16, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 8}},
                      FormatCase{kA420p10, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 6}},
                      FormatCase{kA422p10, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 9}},
                      FormatCase{kA444p10, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 5}},
                      FormatCase{kI420Uhd, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 8}},
                      FormatCase{kP010Uhd, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 7}},
                      FormatCase{kNv12EightK, "black-stretch", {ENHANCE_MODE_BLACK_STRETCH, 9}},
                      FormatCase{kGray8Largest8K, "dark-curve", {ENHANCE_MODE_DARK_CURVE, 6}}),
    [](const ::testing::TestParamInfo<FormatCase> &param) {
        // GoogleTest requires unique names made of letters, digits and underscores. The mode
        // number separates the two I420 177x145 cases and the two P010 ones. The strength is not
        // part of the name, so two cases that differ only in strength would collide.
        const FormatCase &test = param.param;
        return std::string(test.stream.format) + "_" + std::to_string(test.stream.width) + "x" +
               std::to_string(test.stream.height) + "_mode" + std::to_string(test.settings.mode);
    });

TEST(ZanforEnhance, PropertyChangesMidStreamTakeEffectFromTheNextPicture) {
    const Stream stream{"NV12", 352, 288, "pattern=ball background-color=0xff181818", 12};
    const PipelineRun input = run_input(stream);

    // Starts as a pass-through, is switched on after picture 3 and to the
    // other algorithm after picture 7, from the streaming thread, so the
    // change point is exact.
    const PipelineRun output = run_pipeline(
        source_of(stream) + " ! zanforenhance name=enhance mode=dark-curve strength=0 ! appsink name=out", {},
        [](GstElement *pipeline, std::size_t index) {
            // The lookup returns a new reference, and this callback runs after each picture, so
            // each call has to give it back.
            GstElement *enhance = gst_bin_get_by_name(GST_BIN(pipeline), "enhance");
            // Index 3 is the fourth picture, already captured. The sink's callback has not
            // returned yet, so the next picture is still to pass through the element and is the
            // first one with the new strength. g_object_set is variadic and does not convert its
            // arguments, hence the unsigned literal.
            if (index == 3) g_object_set(enhance, "strength", 8u, nullptr);
            // Sets the enum from its text form, the same spelling that the pipeline description
            // uses.
            if (index == 7) gst_util_set_object_arg(G_OBJECT(enhance), "mode", "black-stretch");
            gst_object_unref(enhance);
        });

    // Each resize only appends: pictures 0 to 3 have strength 0, 4 to 7 dark-curve at 8, and 8 to
    // 11 black-stretch at 8. The strength set after picture 3 stays in force when the mode
    // changes.
    std::vector<Settings> settings(4, Settings{ENHANCE_MODE_DARK_CURVE, 0});
    settings.resize(8, Settings{ENHANCE_MODE_DARK_CURVE, 8});
    settings.resize(12, Settings{ENHANCE_MODE_BLACK_STRETCH, 8});
    // Twelve pictures less the four passed through at strength 0.
    EXPECT_EQ(expect_enhanced(input, output, settings), 8);
}

TEST(ZanforEnhance, ControlledStrengthFollowsTheStreamTime) {
    const Stream stream{"I420", 320, 240, "pattern=smpte", 8};
    const PipelineRun input = run_input(stream);

    const PipelineRun output = run_pipeline(
        source_of(stream) + " ! zanforenhance name=enhance mode=dark-curve ! appsink name=out",
        [](GstElement *pipeline) {
            GstElement *enhance = gst_bin_get_by_name(GST_BIN(pipeline), "enhance");
            GstControlSource *control = gst_interpolation_control_source_new();
            // Without interpolation a value holds until the next control point. A linear mode
            // would slide from 2 to 0 over pictures 0 to 4 and give strengths that the expected
            // list does not have.
            g_object_set(control, "mode", GST_INTERPOLATION_MODE_NONE, nullptr);
            auto *timed = GST_TIMED_VALUE_CONTROL_SOURCE(control);
            gst_timed_value_control_source_set(timed, 0, 2.0);
            // The time of picture 4 at 30 pictures a second, 133333333 ns after rounding down. A
            // point placed any later than the picture's own timestamp would leave that picture at
            // the old strength.
            gst_timed_value_control_source_set(timed, gst_util_uint64_scale_int(4, GST_SECOND, 30), 0.0);
            gst_timed_value_control_source_set(timed, gst_util_uint64_scale_int(6, GST_SECOND, 30), 10.0);
            // The absolute binding passes the control values on as they are, so 10.0 means
            // strength 10. The plain direct binding would map the range 0 to 1 onto the property's
            // range.
            gst_object_add_control_binding(GST_OBJECT(enhance),
                                           gst_direct_control_binding_new_absolute(GST_OBJECT(enhance), "strength",
                                                                                   control));
            // The binding keeps its own reference to the control source, and the element keeps the
            // binding, so the local references can go.
            gst_object_unref(control);
            gst_object_unref(enhance);
        });

    // Pictures 0 to 3 have strength 2, 4 and 5 have 0, and 6 and 7 have 10. The pass-through in
    // the middle leaves six changed pictures out of eight.
    std::vector<Settings> settings(4, Settings{ENHANCE_MODE_DARK_CURVE, 2});
    settings.resize(6, Settings{ENHANCE_MODE_DARK_CURVE, 0});
    settings.resize(8, Settings{ENHANCE_MODE_DARK_CURVE, 10});
    EXPECT_EQ(expect_enhanced(input, output, settings), 6);
}

// accepted selects which half of the negotiation test applies to the size.
struct SizeCase {
    int width;
    int height;
    bool accepted;
};

void PrintTo(const SizeCase &size, std::ostream *out) {
    *out << size.width << "x" << size.height << (size.accepted ? " accepted" : " refused");
}

class Negotiation : public ::testing::TestWithParam<SizeCase> {};

// Shared by both sources, so they differ only in how the size reaches the element and not in the
// caps themselves.
std::string size_caps(const SizeCase &size) {
    return "video/x-raw,format=GRAY8,width=" + std::to_string(size.width) +
           ",height=" + std::to_string(size.height) + ",framerate=30/1";
}

// A source that asks which caps the element takes: the size is set on the
// capsfilter after linking, as a decoder would announce it, so it meets the
// element at caps negotiation rather than at parse time.
PipelineRun run_asking_source(const SizeCase &size) {
    return run_pipeline("videotestsrc num-buffers=2 ! capsfilter name=size ! zanforenhance ! appsink name=out",
                        [size](GstElement *pipeline) {
                            GstElement *filter = gst_bin_get_by_name(GST_BIN(pipeline), "size");
                            // The property takes its own reference to the caps, so the local one
                            // is released after the set.
                            GstCaps *caps = gst_caps_from_string(size_caps(size).c_str());
                            g_object_set(filter, "caps", caps, nullptr);
                            gst_caps_unref(caps);
                            gst_object_unref(filter);
                        });
}

// A source that sends its caps without asking: appsrc, with two pictures
// queued before the start.
PipelineRun run_telling_source(const SizeCase &size) {
    // format=time is needed for the buffer timestamps below to be read as times. The quotes keep
    // the caps together as one property value.
    return run_pipeline("appsrc name=src format=time caps=\"" + size_caps(size) +
                            "\" ! zanforenhance ! appsink name=out",
                        [size](GstElement *pipeline) {
                            GstElement *src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
                            // GStreamer pads GRAY8 rows to a multiple of 4 bytes: a width of 175
                            // takes 176 bytes, so 175 x 144 needs 25344. A shorter buffer could
                            // not be mapped as a video frame by the capture.
                            const gsize bytes = static_cast<gsize>((size.width + 3) / 4 * 4) * size.height;
                            for (int i = 0; i < 2; ++i) {
                                GstBuffer *buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
                                gst_buffer_memset(buffer, 0, 40, bytes);
                                // Multiplying before dividing keeps the precision: the two
                                // pictures start at 0 and 33333333 ns.
                                GST_BUFFER_PTS(buffer) = i * GST_SECOND / 30;
                                // The push takes ownership of the buffer, so there is no unref
                                // here.
                                gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
                            }
                            // Without the end of stream an accepted size would deliver its two
                            // pictures and then wait until the capture times out.
                            gst_app_src_end_of_stream(GST_APP_SRC(src));
                            gst_object_unref(src);
                        });
}

// Sizes outside the library's limits fail at caps negotiation, before the
// first buffer, with a warning that names the accepted range.
TEST_P(Negotiation, SizesOutsideTheLibrarysLimitsAreNotNegotiatedAndNamed) {
    const SizeCase size = GetParam();
    // Both ways of announcing a size must give the same outcome, so one set of expectations serves
    // the two sources.
    for (const auto &run_source : {run_asking_source, run_telling_source}) {
        const PipelineRun run = run_source(size);
        if (size.accepted) {
            EXPECT_TRUE(run.reached_eos) << run.error;
            EXPECT_EQ(run.pictures.size(), 2u);
            // The streamed text is evaluated only when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(run.warnings.empty()) << run.warnings.front();
        } else {
            EXPECT_FALSE(run.reached_eos);
            // GStreamer puts this reason in the debug part of the error, which the capture appends
            // to the message text.
            EXPECT_NE(run.error.find("not-negotiated"), std::string::npos) << run.error;
            EXPECT_TRUE(run.pictures.empty());
            const std::string named = "Picture size " + std::to_string(size.width) + " x " +
                                      std::to_string(size.height) +
                                      " is outside the accepted range, 176 x 144 to 8192 x 4352";
            // ASSERT leaves the test here when the count is wrong, which protects the access to
            // warnings[0] below. The remaining source is then not tried.
            ASSERT_EQ(run.warnings.size(), 1u);
            EXPECT_NE(run.warnings[0].find(named), std::string::npos) << run.warnings[0];
        }
    }
}

// Both corners of the accepted range, one size inside it, and four sizes that each break a single
// limit by one: 175, 143, 8193 and 4353.
INSTANTIATE_TEST_SUITE_P(Sizes, Negotiation,
                         ::testing::Values(SizeCase{176, 144, true}, SizeCase{1920, 1088, true},
                                           SizeCase{8192, 4352, true}, SizeCase{175, 144, false},
                                           SizeCase{176, 143, false}, SizeCase{8193, 1088, false},
                                           SizeCase{1920, 4353, false}),
                         [](const ::testing::TestParamInfo<SizeCase> &param) {
                             return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
                         });

}  // namespace

// The tests need their own main because the environment has to be registered before RUN_ALL_TESTS.
// GoogleTest takes ownership of the environment object and deletes it.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GStreamerEnvironment);
    return RUN_ALL_TESTS();
}
