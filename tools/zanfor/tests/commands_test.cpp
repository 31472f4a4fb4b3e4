// SPDX-License-Identifier: BSD-2-Clause
// inspect, compare, demo, --help and --version.
#include <png.h>

#include <algorithm>
#include <sstream>

#include "black_stretch.h"
#include "cli_harness.h"
#include "dark_curve.h"
#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

namespace cli_test {
namespace {

// Runs the program's commands as a user would and checks exit statuses, printed text and the files
// left behind. Expected parameters come from calling the library's analysis on the same fixture
// bytes, and demo's videos go through expect_enhanced_video, while pictures are checked by format
// and size rather than by their pixels. lines_of cuts printed output into lines, so that a test
// can count one per frame and look into a particular row.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST_F(CliTest, InspectReportsTheKernelsParameters) {
    const Bytes in = make_y4m("YUV4MPEG2 W360 H148 C420", 360, 148, "420", 3, 8);
    write_file(path("in.y4m"), in);
    // An untagged Y4M stream would otherwise be taken as limited range, while the direct analysis
    // below is given no range at all.
    const RunResult json = zanfor("inspect --range full in.y4m --json --strength 7");
    ASSERT_EQ(json.status, 0) << json.err;
    const auto lines = lines_of(json.out);
    ASSERT_EQ(lines.size(), 3u);
    // Frame 0 starts right after the header and its "FRAME\n".
    const std::size_t luma = std::string("YUV4MPEG2 W360 H148 C420\nFRAME\n").size();
    // The header line takes 25 bytes and "FRAME\n" 6, so the luma starts at byte 31. Plane takes a
    // writable pointer, hence the cast.
    const zanfor::Plane plane{const_cast<uint8_t*>(&in[luma]), 360, 360, 148};
    // Computed with the scalar kernels, so the program has to report these same numbers whichever
    // kernels it runs with.
    const auto mode1 = zanfor::dark_curve_analyze(zanfor::scalar_kernels(), plane, 7);
    const auto mode2 = zanfor::black_stretch_analyze(zanfor::scalar_kernels(), plane, 7);
    const std::string& first = lines[0];
    EXPECT_NE(first.find("{\"frame\":0,\"strength\":7,\"dark_curve\":"), std::string::npos) << first;
    // The character after each number matters: without the comma, an expected 12 would also be
    // found in 123.
    EXPECT_NE(first.find("\"mean\":" + std::to_string(mode1.mean) + ","), std::string::npos) << first;
    EXPECT_NE(first.find("\"threshold\":" + std::to_string(mode1.threshold) + ","), std::string::npos) << first;
    EXPECT_NE(first.find("\"gain\":" + std::to_string(mode1.gain) + "}"), std::string::npos) << first;
    EXPECT_NE(first.find("\"black_level\":" + std::to_string(mode2.black_level) + ",\"gain\":" +
                         std::to_string(mode2.gain) + "}}"),
              std::string::npos)
        << first;
    EXPECT_NE(lines[2].find("{\"frame\":2,"), std::string::npos);

    const RunResult table = zanfor("inspect --range full in.y4m");
    ASSERT_EQ(table.status, 0) << table.err;
    const auto rows = lines_of(table.out);
    ASSERT_EQ(rows.size(), 3u + 3u);  // two header lines, a rule, a row per frame
    EXPECT_NE(rows[1].find("threshold"), std::string::npos);
    EXPECT_NE(rows[1].find("black level"), std::string::npos);
    // rfind from position 0 can match only at the very start, which makes this a prefix test. Row
    // 3 is the first one below the two header lines and the rule.
    EXPECT_EQ(rows[3].rfind("     0 |", 0), 0u) << rows[3];
}

TEST_F(CliTest, InspectAtStrengthZeroShowsThatNothingChanges) {
    write_file(path("in.y4m"), make_y4m("YUV4MPEG2 W176 H144 C420", 176, 144, "420", 2, 8));
    const RunResult json = zanfor("inspect --range full in.y4m --json --strength 0");
    ASSERT_EQ(json.status, 0) << json.err;
    for (const std::string& line : lines_of(json.out)) {
        EXPECT_NE(line.find("\"strength\":0,\"unchanged\":true,"), std::string::npos) << line;
        EXPECT_NE(line.find("\"gain\":null},\"applied\":null,"), std::string::npos) << line;
        // A null gain may stand only as the last field of its object, so the same key followed by
        // a comma must not occur.
        EXPECT_EQ(line.find("\"gain\":null,"), std::string::npos) << line;
    }
    const RunResult table = zanfor("inspect --range full in.y4m --strength 0");
    ASSERT_EQ(table.status, 0) << table.err;
    // at() throws when the table is too short, where plain indexing would read past the end.
    EXPECT_NE(lines_of(table.out).at(3).find("(strength 0: unchanged)"), std::string::npos) << table.out;
}

TEST_F(CliTest, CompareWritesOnePictureOfThreePanels) {
    write_file(path("in.y4m"), make_y4m("YUV4MPEG2 W720 H576 C420jpeg", 720, 576, "420", 3, 4));
    // Frames count from 0, so 2 is the last of the three; together with the request for frame 3
    // below, this tests both sides of the clip's end.
    const RunResult run = zanfor("compare --range full in.y4m cmp.png --frame 2 --strength 8");
    ASSERT_EQ(run.status, 0) << run.err;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const Bytes file = read_file(path("cmp.png"));
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLOR, PNG_FORMAT_FLAG_COLOR);
    EXPECT_GT(image.width, 3u * 480u);  // three panels of 480 side by side
    EXPECT_GT(image.height, 360u);      // a panel of 480x384 and the graphs below it
    // Only the header was read, and without png_image_finish_read the reader's memory has to be
    // released by hand.
    png_image_free(&image);

    const RunResult past_end = zanfor("compare --range full in.y4m late.png --frame 3");
    EXPECT_EQ(past_end.status, 1);
    EXPECT_NE(past_end.err.find("has no frame 3 (it has 3 frames"), std::string::npos) << past_end.err;
    // Shows that the failed run left no late.png, not even a partial one.
    EXPECT_EQ(listing(), (std::vector<std::string>{"cmp.png", "in.y4m"}));
}

TEST_F(CliTest, DemoWritesItsVideosAndPictures) {
    const RunResult run = zanfor("demo out --frames 3");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Files in "), std::string::npos);
    EXPECT_NE(run.out.find("mean  fastest  slowest   frames/s"), std::string::npos) << "the timing summary";
    // A 43-byte header, then three frames of 6 bytes of "FRAME\n" and 622080 of samples, a luma
    // plane and two quarter-size chroma planes: 1866301 bytes in all.
    const std::size_t y4m_size = std::string("YUV4MPEG2 W720 H576 F25:1 Ip A1:1 C420jpeg\n").size() +
                                 3 * (6 + 720 * 576 * 3 / 2);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path("out"))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // Names sort by character, so compare-s10 comes before compare-s3.
    EXPECT_EQ(names, (std::vector<std::string>{"black-stretch-s6.y4m", "compare-s10.png", "compare-s3.png",
                                               "compare-s6.png", "dark-curve-s6.y4m", "scene.y4m"}));
    for (const char* name : {"scene.y4m", "dark-curve-s6.y4m", "black-stretch-s6.y4m"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::filesystem::file_size(path("out") / name), y4m_size);
    }
    for (const char* name : {"compare-s3.png", "compare-s6.png", "compare-s10.png"}) {
        const Bytes png = read_file(path("out") / name);
        ASSERT_GT(png.size(), 8u) << name;
        // Byte 0 of a PNG signature is not a letter; the name PNG begins at byte 1.
        EXPECT_EQ(png[1], 'P');
    }
    // The demo's videos are what enhance makes of its scene.
    const Bytes scene = read_file(path("out") / "scene.y4m");
    // Mode 2 is the black stretch and mode 1 the dark curve. The default Samples argument means
    // 8-bit full range, so the demo's videos have to match the library's result for that range at
    // strength 6.
    expect_enhanced_video(scene, read_file(path("out") / "black-stretch-s6.y4m"), true, 720, 576, "420", 2, 6);
    expect_enhanced_video(scene, read_file(path("out") / "dark-curve-s6.y4m"), true, 720, 576, "420", 1, 6);
}

TEST_F(CliTest, DemoByDefaultIsLight) {
    const RunResult run = zanfor("demo out");
    ASSERT_EQ(run.status, 0) << run.err;
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path("out"))) bytes += entry.file_size();
    // At 622086 bytes a frame, three videos of the size tested above would pass this limit at 33
    // frames.
    EXPECT_LT(bytes, 60'000'000u);
    // A row per mode and strength, not per frame.
    EXPECT_LT(lines_of(run.out).size(), 30u) << run.out;
}

TEST_F(CliTest, HelpAndVersion) {
    const RunResult run = zanfor("--version");
    EXPECT_EQ(run.status, 0);
    // Asked of the library rather than written out, so the test holds for whichever version and
    // kernels are in use.
    const std::string stream = std::string("stream library ") + zanfor_stream_version() + " (kernels: " +
                               zanfor_stream_kernels() + ")\n";
    EXPECT_NE(run.out.find(stream), std::string::npos) << run.out;
    for (const char* command : {"--help", "enhance --help", "inspect --help", "compare --help", "demo --help"}) {
        SCOPED_TRACE(command);
        const RunResult help = zanfor(command);
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find("usage: zanfor"), std::string::npos);
    }
    // Giving no command counts as wrong usage and exits with 2, apart from the 1 of a run that
    // fails, such as compare past the last frame.
    EXPECT_EQ(zanfor("").status, 2);
}

}  // namespace
}  // namespace cli_test

namespace cli_test {
namespace {

// Every command takes -q; demo then prints nothing but writes its files.
TEST_F(CliTest, EveryCommandIsQuietOnRequest) {
    write_file(path("in.y4m"), make_y4m("YUV4MPEG2 W176 H144 F25:1 C420jpeg", 176, 144, "420", 2, 3));
    // Each literal becomes a std::string, which starts_with below needs. The commands share one
    // folder and one input but write to different names, so none overwrites another's result.
    for (const std::string command : {"enhance -q in.y4m out.y4m", "inspect -q in.y4m", "scenes -q in.y4m",
                                      "compare -q in.y4m out.png", "demo -q demo --frames 2"}) {
        SCOPED_TRACE(command);
        const RunResult run = zanfor(command);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Only demo has to leave standard output empty; for the other commands the test looks at
        // the exit status and standard error alone.
        if (command.starts_with("demo")) {
            EXPECT_EQ(run.out, "");
        }
    }
    EXPECT_TRUE(std::filesystem::exists(path("demo/compare-s6.png")));
}

}  // namespace
}  // namespace cli_test
