// SPDX-License-Identifier: BSD-2-Clause
// ffmpeg as the client: it writes the Y4M, zanfor enhances it, and ffmpeg
// reads the result back without complaint.
#include "cli_harness.h"

namespace cli_test {
namespace {

// Checks zanfor against a real Y4M reader and writer: ffmpeg generates a test pattern, zanfor
// enhances it from a file or a pipe, and ffmpeg usually decodes the result again. Reading back
// proves that the stream is well formed and has the expected size, while expect_enhanced_video
// compares the samples with the library's. The fixture skips its tests where ffmpeg is not
// installed, and the table-driven FfmpegLayouts inherits that. The last test uses ffmpeg only to
// make a stream, then cuts it short to see which frames survive.
class FfmpegClient : public CliTest {
protected:
    // GTEST_SKIP in SetUp keeps the test body from running, but TearDown is still called, so the
    // base is set up before the skip can happen.
    void SetUp() override {
        CliTest::SetUp();
        if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    }
};

// Ends before the output options, which callers append. The pattern is the same on each run, so a
// file made by one run can serve as the reference for a pipe fed by another. -nostdin stops ffmpeg
// from reading the standard input it inherits.
constexpr const char* kSource = "ffmpeg -v error -nostdin -f lavfi -i testsrc=size=352x288:rate=25 -frames:v 8";

TEST_F(FfmpegClient, PipesThroughZanforAndBack) {
    const std::string zanfor = quoted(zanfor_program());
    // This copy never passes through zanfor; it is the reference for the same eight frames sent
    // through the pipe below.
    RunResult run = shell(std::string(kSource) + " -pix_fmt yuv420p -f yuv4mpegpipe -y in.y4m");
    ASSERT_EQ(run.status, 0) << run.err;
    run = shell(std::string(kSource) + " -pix_fmt yuv420p -f yuv4mpegpipe - | " + zanfor +
                " enhance --range full - - --mode black-stretch --strength 6 | "
                "ffmpeg -v error -xerror -nostdin -f yuv4mpegpipe -i - -f yuv4mpegpipe -y back.y4m");
    ASSERT_EQ(run.status, 0) << run.err;
    // At -v error ffmpeg prints nothing unless something is wrong, so the text must be empty even
    // though the status was 0.
    EXPECT_EQ(run.err, "") << "ffmpeg or zanfor complained";
    // ffmpeg rewrote the stream it read; its frames are zanfor's.
    expect_enhanced_video(read_file(path("in.y4m")), read_file(path("back.y4m")), true, 352, 288, "420", 2, 6);
}

TEST_F(FfmpegClient, ReadsEveryChromaLayoutBack) {
    for (const char* format : {"yuv422p", "yuv444p", "gray"}) {
        SCOPED_TRACE(format);
        RunResult run = shell(std::string(kSource) + " -pix_fmt " + format + " -f yuv4mpegpipe -y in.y4m");
        ASSERT_EQ(run.status, 0) << run.err;
        run = zanfor("enhance --range full in.y4m out.y4m --mode 1 --strength 9");
        ASSERT_EQ(run.status, 0) << run.err;
        run = shell("ffmpeg -v error -xerror -nostdin -i out.y4m -f rawvideo -y out.raw");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Anything not named here falls through to "444", so a format added to the loop may need
        // its own branch.
        const std::string layout = std::string(format) == "yuv422p" ? "422"
                                   : std::string(format) == "gray"  ? "mono"
                                                                    : "444";
        // Eight 352x288 frames: 811,008 bytes for gray, twice that for yuv422p and three times for
        // yuv444p. A misread chroma layout shows up as another total.
        EXPECT_EQ(std::filesystem::file_size(path("out.raw")), 8 * plane_sizes(352, 288, layout).frame());
        expect_enhanced_video(read_file(path("in.y4m")), read_file(path("out.y4m")), true, 352, 288, layout, 1, 9);
    }
}

// Every layout ffmpeg writes whose first plane is full-size luma, 8-bit and
// deeper: ffmpeg makes the input, zanfor enhances it, ffmpeg reads the
// result back.
struct LayoutCase {
    std::string name;
    uint32_t width, height;
    std::string pix_fmt;
    // Also the file extension, and the choice of ffmpeg's muxer and of the extra options for raw
    // video.
    std::string container;  // "y4m", "yuv" (raw) or "ppm"
    std::string layout;     // for the check of every plane
    Samples samples{};
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// Deriving from FfmpegClient keeps its SetUp, so the table is skipped too when ffmpeg is missing.
class FfmpegLayouts : public FfmpegClient, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FfmpegLayouts, EnhancedAndReadBack) {
    const LayoutCase& c = GetParam();
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    const std::string in = "in." + c.container, out = "out." + c.container;
    // -strict -1 lets ffmpeg write Y4M pixel formats outside the basic set, such as the deeper
    // ones. For PPM, -update 1 allows a plain file name where the image writer expects a numbered
    // pattern.
    const std::string muxer = c.container == "y4m"   ? "-strict -1 -f yuv4mpegpipe"
                              : c.container == "yuv" ? "-f rawvideo"
                                                     : "-frames:v 1 -update 1 -c:v ppm -f image2";
    // The filter scales luma only, so 200 becomes 80, which gives the enhancement dark samples to
    // work on.
    RunResult run = shell("ffmpeg -v error -nostdin -f lavfi -i testsrc=size=" + size +
                          ":rate=25 -frames:v 4 -vf lutyuv=y=val*0.4 -pix_fmt " + c.pix_fmt + " " + muxer + " -y " + in);
    ASSERT_EQ(run.status, 0) << run.err;
    // Raw video carries no header, so zanfor is told the size and format here and ffmpeg is told
    // them again below. Both get the same pix_fmt string, so a raw row needs a name that both
    // programs know.
    const std::string raw = c.container == "yuv" ? " --size " + size + " --format " + c.pix_fmt : "";
    run = zanfor("enhance --range full " + in + " " + out + " --mode 1 --strength 8" + raw);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string demuxer = c.container == "yuv" ? "-f rawvideo -pix_fmt " + c.pix_fmt + " -s " + size + " " : "";
    run = shell("ffmpeg -v error -xerror -nostdin " + demuxer + "-i " + out + " -f rawvideo -pix_fmt " + c.pix_fmt +
                " -y back.raw");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Returns before plane_sizes and expect_enhanced_video, so the layout "rgb" is never passed to
    // them.
    if (c.container == "ppm") {
        EXPECT_EQ(std::filesystem::file_size(path("back.raw")), std::size_t{3} * c.width * c.height);
        return;  // the samples of RGB pictures are checked in GreyAndColourPictures
    }
    const Bytes back = read_file(path("back.raw"));
    // Four frames were made: for RawP010 that is 352 * 288 * 1.5 samples of two bytes, 304,128 a
    // frame and 1,216,512 in all.
    EXPECT_EQ(back.size(), 4 * plane_sizes(c.width, c.height, c.layout, c.samples.bytes()).frame())
        << "ffmpeg read other plane sizes";
    expect_enhanced_video(read_file(path(in)), read_file(path(out)), c.container == "y4m", c.width, c.height, c.layout,
                          1, 8, c.samples);
}

// Deep Y4M rows with halved chroma use the even width 354 for the reason given in the list; raw
// rows, and those without halved chroma, can keep 353.
INSTANTIATE_TEST_SUITE_P(
    Table, FfmpegLayouts,
    ::testing::Values(LayoutCase{"Odd420", 353, 145, "yuv420p", "y4m", "420"},
                      LayoutCase{"Odd422", 353, 145, "yuv422p", "y4m", "422"},
                      LayoutCase{"C411", 353, 145, "yuv411p", "y4m", "411"},
                      LayoutCase{"C444alpha", 352, 288, "yuva444p", "y4m", "444alpha"},
                      LayoutCase{"Full420", 352, 288, "yuvj420p", "y4m", "420"},
                      LayoutCase{"RawOdd", 640, 361, "yuv420p", "yuv", "420"},
                      LayoutCase{"RawNv12", 353, 145, "nv12", "yuv", "420"},
                      LayoutCase{"RawNv21", 352, 288, "nv21", "yuv", "420"},
                      LayoutCase{"RawYuvj422p", 352, 288, "yuvj422p", "yuv", "422"},
                      LayoutCase{"PpmP6", 353, 145, "rgb24", "ppm", "rgb"},
                      // ffmpeg's Y4M writer halves the bytes, not the samples, of a
                      // deeper chroma row: an odd width there is not read back alike.
                      LayoutCase{"C420p10", 354, 145, "yuv420p10le", "y4m", "420", {10}},
                      LayoutCase{"C420p12", 352, 288, "yuv420p12le", "y4m", "420", {12}},
                      LayoutCase{"C420p16", 352, 288, "yuv420p16le", "y4m", "420", {16}},
                      LayoutCase{"C422p10", 354, 145, "yuv422p10le", "y4m", "422", {10}},
                      LayoutCase{"C444p12", 352, 288, "yuv444p12le", "y4m", "444", {12}},
                      LayoutCase{"Cmono10", 353, 145, "gray10le", "y4m", "mono", {10}},
                      LayoutCase{"Cmono16", 352, 288, "gray16le", "y4m", "mono", {16}},
                      LayoutCase{"RawYuv420p10", 353, 145, "yuv420p10le", "yuv", "420", {10}},
                      LayoutCase{"RawP010", 352, 288, "p010le", "yuv", "420", {10, true}},
                      LayoutCase{"RawP016", 352, 288, "p016le", "yuv", "420", {16, true}},
                      LayoutCase{"RawYuv444p10", 353, 145, "yuv444p10le", "yuv", "444", {10}},
                      LayoutCase{"RawGray16", 353, 145, "gray16le", "yuv", "mono", {16}}),
    [](const auto& test) { return test.param.name; });

// A stream cut short inside its last frame, from a pipe to a pipe: every
// whole frame before it comes out, the same for every number of threads,
// and then the error. (Named for the ThreadSanitizer build's filter.)
TEST_F(FfmpegClient, ConcurrencyKeepsEveryFinishedFrame) {
    RunResult run = shell(std::string("ffmpeg -v error -nostdin -f lavfi -i testsrc=size=176x144:rate=25") +
                          " -frames:v 100 -vf lutyuv=y=val*0.4 -pix_fmt yuv420p -f yuv4mpegpipe -y whole.y4m");
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes whole = read_file(path("whole.y4m"));
    // The 6 is the length of "FRAME\n", the marker before each frame, which makes 38,022 bytes
    // with the 38,016 of samples.
    const std::size_t frame = 6 + plane_sizes(176, 144, "420").frame();
    // Found by subtraction, so it does not depend on which tags ffmpeg puts into the stream
    // header; it does rely on there being exactly 100 frames with bare markers.
    const std::size_t header = whole.size() - 100 * frame;
    const Bytes first_99(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(header + 99 * frame));
    for (const char* threads : {"1", "2", "8"}) {
        SCOPED_TRACE(threads);
        // Lets through 99 whole frames and 19,011 bytes of the last one, so the input ends inside
        // a frame and not between two.
        run = shell("head -c " + std::to_string(header + 99 * frame + frame / 2) + " whole.y4m | " +
                    quoted(zanfor_program()) + " enhance --range full - - --mode 1 --strength 7 --threads " + threads +
                    " | cat > out.y4m");
        // cat ends the pipeline and succeeds, so 1 is seen only because shell() reports a failure
        // from an earlier stage.
        EXPECT_EQ(run.status, 1);
        // Counted from 0, the whole frames are 0 to 98, so the cut one is frame 99.
        EXPECT_NE(run.err.find("standard input: frame 99: truncated frame"), std::string::npos) << run.err;
        // The reference stops after 99 frames, so a lost frame or part of the cut one in the
        // output would be a mismatch.
        expect_enhanced_video(first_99, read_file(path("out.y4m")), true, 176, 144, "420", 1, 7);
    }
}

}  // namespace
}  // namespace cli_test
