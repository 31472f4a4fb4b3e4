// SPDX-License-Identifier: BSD-2-Clause
// ffmpeg as the client: it writes the Y4M, zanfor enhances it, and ffmpeg
// reads the result back without complaint.
#include "cli_harness.h"

namespace cli_test {
namespace {

class FfmpegClient : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    }
};

constexpr const char* kSource = "ffmpeg -v error -nostdin -f lavfi -i testsrc=size=352x288:rate=25 -frames:v 8";

TEST_F(FfmpegClient, PipesThroughZanforAndBack) {
    const std::string zanfor = quoted(zanfor_program());
    RunResult run = shell(std::string(kSource) + " -pix_fmt yuv420p -f yuv4mpegpipe -y in.y4m");
    ASSERT_EQ(run.status, 0) << run.err;
    run = shell(std::string(kSource) + " -pix_fmt yuv420p -f yuv4mpegpipe - | " + zanfor +
                " enhance - - --mode black-stretch --strength 6 | "
                "ffmpeg -v error -xerror -nostdin -f yuv4mpegpipe -i - -f yuv4mpegpipe -y back.y4m");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "ffmpeg or zanfor complained";
    // ffmpeg rewrote the stream it read; its frames are zanfor's.
    expect_enhanced_video(read_file(path("in.y4m")), read_file(path("back.y4m")), true, 352, 288, "420", 2, 6);
}

TEST_F(FfmpegClient, ReadsEveryChromaLayoutBack) {
    for (const char* format : {"yuv422p", "yuv444p", "gray"}) {
        SCOPED_TRACE(format);
        RunResult run = shell(std::string(kSource) + " -pix_fmt " + format + " -f yuv4mpegpipe -y in.y4m");
        ASSERT_EQ(run.status, 0) << run.err;
        run = zanfor("enhance in.y4m out.y4m --mode 1 --strength 9");
        ASSERT_EQ(run.status, 0) << run.err;
        run = shell("ffmpeg -v error -xerror -nostdin -i out.y4m -f rawvideo -y out.raw");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string layout = std::string(format) == "yuv422p" ? "422"
                                   : std::string(format) == "gray"  ? "mono"
                                                                    : "444";
        EXPECT_EQ(std::filesystem::file_size(path("out.raw")), 8 * plane_sizes(352, 288, layout).frame());
        expect_enhanced_video(read_file(path("in.y4m")), read_file(path("out.y4m")), true, 352, 288, layout, 1, 9);
    }
}

}  // namespace
}  // namespace cli_test
