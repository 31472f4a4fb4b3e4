// SPDX-License-Identifier: BSD-2-Clause
// zanfor enhance on every input format: only the luma changes, and it
// changes exactly as the library changes it.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include "cli_harness.h"
#include "rgb_luma.h"

namespace cli_test {
namespace {

// Runs zanfor enhance as a separate program on generated Y4M, raw, PGM, PPM and PNG inputs and
// compares what it writes with the library's result. The format tests build an input in memory,
// write it under path(), run the command with names relative to that same folder, assert the exit
// status and only then read the output. Video goes to expect_enhanced_video, while the picture
// tests assemble their expected bytes from tool_enhanced. Other tests look at the output file and
// the terminal: what a signal, a truncated input or a successful replacement leaves behind, and
// where the progress line ends.
struct Y4mCase {
    std::string name;
    std::string header;
    // These repeat the W and H of the header and must agree with them: the command is given no
    // size, while the generator and the check use these numbers.
    uint32_t width, height;
    // Kept apart from the header because several tags share a layout: C420jpeg, C420mpeg2 and a
    // header with no C tag all use "420", and C422p10 uses "422" with its depth in samples.
    std::string layout;
    Samples samples{};  // It and Ib: interlaced; C420p10 and so on: deeper
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Y4mCase. Without it a failing case would be reported as a dump of the struct's bytes.
void PrintTo(const Y4mCase& c, std::ostream* os) { *os << c.header; }

// CliTest already brings in ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class Y4mRoundTrip : public CliTest, public ::testing::WithParamInterface<Y4mCase> {};

TEST_P(Y4mRoundTrip, OnlyLumaChangesAsTheLibraryChangesIt) {
    const Y4mCase& c = GetParam();
    // Two frames of the largest sizes keep the run short.
    const uint32_t frames = c.width * c.height > 2'100'000 ? 2 : 4;
    // 1920x1088 is 2,088,960 pixels, just under the limit, and still gets four frames; 3840x2160
    // is 8,294,400 and gets two.
    const Bytes in = make_y4m(c.header, c.width, c.height, c.layout, frames, 7, c.samples.bits);
    write_file(path("in.y4m"), in);
    // Both modes write to the same out.y4m, so the second run also has to replace the file left by
    // the first.
    for (const uint32_t mode : {1u, 2u}) {
        const uint32_t strength = mode == 1 ? 10 : 6;
        const RunResult run = zanfor("enhance --range full in.y4m out.y4m -q --mode " + std::to_string(mode) + " --strength " +
                                     std::to_string(strength));
        ASSERT_EQ(run.status, 0) << run.err;
        // With -q a successful run must leave standard error empty, so a stray warning fails here
        // too.
        EXPECT_EQ(run.err, "");
        expect_enhanced_video(in, read_file(path("out.y4m")), true, c.width, c.height, c.layout, mode, strength,
                              c.samples);
    }
    // The vector still holds the bytes as generated, so this one comparison covers the runs of
    // both modes.
    EXPECT_EQ(read_file(path("in.y4m")), in) << "the input was modified";
}

// The odd sizes make subsampled chroma come out uneven: 353 luma columns at two per chroma sample
// is 176.5, so a wrong rounding shifts the planes that follow. A bare {10} fills the first member
// of Samples, the bit depth. The lambda turns name into part of the test's name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ColourSpaces, Y4mRoundTrip,
    ::testing::Values(Y4mCase{"C420jpeg", "YUV4MPEG2 W176 H144 F25:1 Ip A1:1 C420jpeg XYSCSS=420JPEG", 176, 144, "420"},
                      Y4mCase{"C420mpeg2", "YUV4MPEG2 W186 H150 F30000:1001 It A10:11 C420mpeg2", 186, 150, "420",
                              {.interlaced = true}},
                      Y4mCase{"C420paldv", "YUV4MPEG2 W360 H148 F25:1 Ib A0:0 C420paldv", 360, 148, "420",
                              {.interlaced = true}},
                      Y4mCase{"C420", "YUV4MPEG2 W354 H146 C420 F24:1", 354, 146, "420"},
                      Y4mCase{"NoColourTag", "YUV4MPEG2 W176 H144 F25:1 Im X", 176, 144, "420"},
                      Y4mCase{"C422", "YUV4MPEG2 W178 H145 F50:1 I? C422", 178, 145, "422"},
                      Y4mCase{"C444", "YUV4MPEG2 W181 H144 F25:1 C444 XCOLORRANGE=FULL", 181, 144, "444"},
                      Y4mCase{"Cmono", "YUV4MPEG2 W177 H147 Cmono", 177, 147, "mono"},
                      Y4mCase{"Odd420", "YUV4MPEG2 W353 H145 F25:1 C420jpeg", 353, 145, "420"},
                      Y4mCase{"Odd422", "YUV4MPEG2 W353 H145 C422", 353, 145, "422"},
                      Y4mCase{"C411", "YUV4MPEG2 W178 H144 C411 XYSCSS=411", 178, 144, "411"},
                      Y4mCase{"C411Odd", "YUV4MPEG2 W177 H145 C411", 177, 145, "411"},
                      Y4mCase{"C444alpha", "YUV4MPEG2 W176 H149 C444alpha", 176, 149, "444alpha"},
                      Y4mCase{"LibraryLargest", "YUV4MPEG2 W1920 H1088 F25:1 C420jpeg", 1920, 1088, "420"},
                      Y4mCase{"C420p10", "YUV4MPEG2 W353 H145 F25:1 C420p10 XYSCSS=420P10", 353, 145, "420", {10}},
                      Y4mCase{"C420p12", "YUV4MPEG2 W176 H144 C420p12", 176, 144, "420", {12}},
                      Y4mCase{"C420p16", "YUV4MPEG2 W176 H144 C420p16", 176, 144, "420", {16}},
                      Y4mCase{"C422p10", "YUV4MPEG2 W177 H145 C422p10", 177, 145, "422", {10}},
                      Y4mCase{"C444p12", "YUV4MPEG2 W181 H144 C444p12", 181, 144, "444", {12}},
                      Y4mCase{"C444p16", "YUV4MPEG2 W176 H144 C444p16", 176, 144, "444", {16}},
                      Y4mCase{"Cmono9", "YUV4MPEG2 W176 H144 Cmono9", 176, 144, "mono", {9}},
                      Y4mCase{"Cmono16", "YUV4MPEG2 W176 H147 Cmono16", 176, 147, "mono", {16}},
                      Y4mCase{"InterlacedC420p10", "YUV4MPEG2 W720 H576 It C420p10", 720, 576, "420",
                              {.bits = 10, .interlaced = true}},
                      Y4mCase{"Uhd", "YUV4MPEG2 W3840 H2160 F25:1 C420jpeg", 3840, 2160, "420"},
                      Y4mCase{"Uhd10", "YUV4MPEG2 W3840 H2160 F25:1 C420p10", 3840, 2160, "420", {10}},
                      Y4mCase{"StreamLargest", "YUV4MPEG2 W8192 H4352 Cmono", 8192, 4352, "mono"}),
    [](const auto& test) { return test.param.name; });

// Compares the two outputs only with each other; whether the frames are right is left to the
// format tests. Byte equality also covers the order of the 20 frames, which must not depend on
// which thread finishes first.
TEST_F(CliTest, ThreadCountDoesNotChangeTheOutput) {
    write_file(path("in.y4m"), make_y4m("YUV4MPEG2 W720 H576 F25:1 C420jpeg", 720, 576, "420", 20, 3));
    ASSERT_EQ(zanfor("enhance --range full in.y4m one.y4m --mode 1 --strength 8 --threads 1").status, 0);
    ASSERT_EQ(zanfor("enhance --range full in.y4m many.y4m --mode 1 --strength 8 --threads 7").status, 0);
    EXPECT_EQ(read_file(path("one.y4m")), read_file(path("many.y4m")));
}

TEST_F(CliTest, RawFormats) {
    struct RawCase {
        // Passed unchanged to --format; the sizes and the check are worked out from layout and
        // samples alone.
        const char* format;
        const char* layout;  // nv12, nv21 and the P formats take as many bytes as their planar twins
        Samples samples{};
    };
    // One test walks the whole list, so a failed ASSERT_EQ ends it and the formats after it do not
    // run. The trace below names the format in the failure message.
    for (const RawCase c :
         {RawCase{"yuv420p", "420"}, RawCase{"yuvj420p", "420"}, RawCase{"nv12", "420"}, RawCase{"nv21", "420"},
          RawCase{"yuv422p", "422"}, RawCase{"yuvj422p", "422"}, RawCase{"yuv411p", "411"},
          RawCase{"yuv444p", "444"}, RawCase{"yuvj444p", "444"}, RawCase{"yuva444p", "444alpha"},
          RawCase{"gray", "mono"}, RawCase{"yuv420p10le", "420", {10}}, RawCase{"yuv420p12le", "420", {12}},
          RawCase{"yuv420p16le", "420", {16}}, RawCase{"p010le", "420", {10, true}},
          RawCase{"p012le", "420", {12, true}}, RawCase{"p016le", "420", {16, true}},
          RawCase{"yuv422p10le", "422", {10}}, RawCase{"p210le", "422", {10, true}},
          RawCase{"yuv444p10le", "444", {10}}, RawCase{"yuv444p16le", "444", {16}},
          RawCase{"gray10le", "mono", {10}}, RawCase{"gray12le", "mono", {12}}, RawCase{"gray16le", "mono", {16}}}) {
        SCOPED_TRACE(c.format);
        // The command line below spells the same size as 201x161; change both together, since a
        // raw file has no header to correct a mismatch.
        const uint32_t width = 201, height = 161;
        // Counts bytes, not samples: gray10le has 201 * 161 = 32,361 samples, which take 64,722
        // bytes.
        const std::size_t frame = plane_sizes(width, height, c.layout, c.samples.bytes()).frame();
        // Both branches make three frames. deep_samples takes a number of samples, and at two
        // bytes each frame * 3 / 2 of them fill frame * 3 bytes: for gray10le 97,083 samples, or
        // 194,166 bytes.
        const Bytes in = c.samples.bits > 8 ? deep_samples(frame * 3 / 2, c.samples.bits, c.samples.high_aligned, 11)
                                            : dark_samples(frame * 3, 11);
        write_file(path("in.yuv"), in);
        const RunResult run = zanfor(
            std::string("enhance in.yuv out.yuv --range full --size 201x161 --mode black-stretch --strength 7 --format ") +
            c.format);
        ASSERT_EQ(run.status, 0) << run.err;
        // Mode 2 here is what the command calls black-stretch, so the name and the number are
        // checked to mean the same.
        expect_enhanced_video(in, read_file(path("out.yuv")), false, width, height, c.layout, 2, 7, c.samples);
    }
}

TEST_F(CliTest, PgmPicture) {
    const uint32_t width = 193, height = 151;
    const Bytes samples = dark_samples(std::size_t{width} * height, 5);
    // The comment line has to be skipped when the header is parsed, and it is not carried over:
    // the expected header further down has none.
    Bytes in = to_bytes("P5\n# a comment line\n193 151\n255\n");
    // Taken before the samples are appended, so it is the offset of the first sample, used below
    // to hand the bare luma to tool_enhanced.
    const std::size_t header = in.size();
    in.insert(in.end(), samples.begin(), samples.end());
    write_file(path("in.pgm"), in);
    const RunResult run = zanfor("enhance --range full in.pgm out.pgm --mode dark-curve --strength 9");
    ASSERT_EQ(run.status, 0) << run.err;
    Bytes expected = to_bytes("P5\n193 151\n255\n");
    const Bytes luma = tool_enhanced(&in[header], width, height, 1, 9);
    expected.insert(expected.end(), luma.begin(), luma.end());
    EXPECT_EQ(read_file(path("out.pgm")), expected);
}

// Decodes with libpng's simplified API, which needs a fixed order: version set first, then
// begin_read, which fills in the size, then the wanted format, then finish_read. The size goes
// back through the references. The checks are EXPECT_TRUE because the ASSERT macros return without
// a value and cannot be used in a function that returns one.
Bytes decode_png(const Bytes& file, uint32_t format, uint32_t& width, uint32_t& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size())) << image.message;
    // Set after begin_read, which stores the file's own format here; the new value asks libpng to
    // convert to it.
    image.format = format;
    width = image.width;
    height = image.height;
    // PNG_IMAGE_SIZE depends on the format as well as the size, so the buffer can be made only
    // now. The row stride of 0 passed below means tightly packed rows, which matches this size.
    Bytes pixels(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    return pixels;
}

TEST_F(CliTest, GreyAndColourPictures) {
    struct PictureCase {
        const char* name;
        bool ppm;
        // The PPM case leaves it at 0, as neither encode_png nor decode_png is called for it.
        uint32_t png_format;
        uint32_t channels;
    };
    const uint32_t width = 240, height = 180;
    const std::string ppm_header = "P6\n240 180\n255\n";
    for (const PictureCase c : {PictureCase{"grey", false, PNG_FORMAT_GRAY, 1}, PictureCase{"rgb", false, PNG_FORMAT_RGB, 3},
                                PictureCase{"rgba", false, PNG_FORMAT_RGBA, 4}, PictureCase{"ppm", true, 0, 3}}) {
        SCOPED_TRACE(c.name);
        const std::size_t count = std::size_t{width} * height;
        const Bytes pixels = dark_samples(count * c.channels, 21);
        const bool ppm = c.ppm;
        const std::string in = ppm ? "in.ppm" : "in.png", out = ppm ? "out.ppm" : "out.png";
        write_file(path(in), ppm ? concat(to_bytes(ppm_header), pixels) : encode_png(pixels.data(), width, height, c.png_format));
        const RunResult run = zanfor("enhance --range full " + in + " " + out + " --mode 2 --strength 10");
        ASSERT_EQ(run.status, 0) << run.err;
        // Starts at the expected size because only decode_png overwrites it. For PPM the two size
        // assertions below then hold trivially, and the header comparison checks the size instead.
        uint32_t out_width = width, out_height = height;
        const Bytes written = read_file(path(out));
        Bytes result;
        if (ppm) {
            // Must stop the test when the file is shorter than the header, or the iterators below
            // would run past the end of written.
            ASSERT_GE(written.size(), ppm_header.size());
            EXPECT_EQ(std::string(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(ppm_header.size())),
                      ppm_header);
            result.assign(written.begin() + static_cast<std::ptrdiff_t>(ppm_header.size()), written.end());
        } else {
            result = decode_png(written, c.png_format, out_width, out_height);
        }
        ASSERT_EQ(out_width, width);
        ASSERT_EQ(out_height, height);

        // The expected picture: the library's luma; R, G and B each moved by
        // the change of their pixel's BT.601 luma; alpha untouched.
        Bytes luma(count);
        for (std::size_t i = 0; i < count; ++i) {
            const uint8_t* p = &pixels[i * c.channels];
            // A grey sample is its own luma; the colour cases take the first three channels and
            // ignore alpha.
            luma[i] = c.channels == 1 ? p[0] : zanfor::media::bt601_luma(p[0], p[1], p[2]);
        }
        const Bytes enhanced = tool_enhanced(luma.data(), width, height, 2, 10);
        // Starting from a copy is what keeps alpha: the inner loop stops at three channels and
        // never writes the fourth.
        Bytes expected = pixels;
        for (std::size_t i = 0; i < count; ++i) {
            // Computed as int because the change can be negative, which uint8_t could not hold.
            const int change = int{enhanced[i]} - luma[i];
            for (uint32_t k = 0; k < (c.channels == 1 ? 1u : 3u); ++k) {
                // The sum can leave the 8-bit range and is clamped, not wrapped: a sample of 3
                // with a change of -5 gives -2 and is stored as 0, and 252 with a change of 6
                // gives 258 and is stored as 255.
                const int v = pixels[i * c.channels + k] + change;
                expected[i * c.channels + k] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
        EXPECT_EQ(result, expected);
    }
}

TEST_F(CliTest, StandardInputAndOutput) {
    const Bytes in = make_y4m("YUV4MPEG2 W352 H288 F25:1 C420jpeg", 352, 288, "420", 3, 9);
    write_file(path("in.y4m"), in);
    // Redirected files, and pipes that cannot be sized or sought.
    RunResult run = zanfor("enhance --range full - - --mode 1 --strength 4", path("in.y4m").string(), path("redirected.y4m"));
    ASSERT_EQ(run.status, 0) << run.err;
    run = shell("cat in.y4m | " + quoted(zanfor_program()) + " enhance --range full - - --mode 1 --strength 4 | cat > piped.y4m");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Standard input that starts part-way into a file.
    write_file(path("prefixed.bin"), concat(to_bytes("skip me\n"), in));
    // The parentheses make read and zanfor share one standard input. read takes the 8 bytes of
    // "skip me\n", so zanfor starts at offset 8 of a regular file; seeking to 0 or trusting the
    // file's full size would give a wrong result.
    run = shell("(read -r line; " + quoted(zanfor_program()) +
                " enhance --range full - offset.y4m --mode 1 --strength 4) < prefixed.bin");
    ASSERT_EQ(run.status, 0) << run.err;
    // The three outputs come from the same video, mode and strength, so one expectation serves
    // them all.
    for (const char* name : {"redirected.y4m", "piped.y4m", "offset.y4m"}) {
        SCOPED_TRACE(name);
        expect_enhanced_video(in, read_file(path(name)), true, 352, 288, "420", 1, 4);
    }
    // Raw input from a pipe, Y4M read from a file to standard output.
    write_file(path("in.yuv"), dark_samples(plane_sizes(176, 144, "422").frame() * 2, 4));
    // Two headerless frames arrive through a pipe, so their number cannot be taken from a file
    // size and is known only when the input ends.
    run = shell("cat in.yuv | " + quoted(zanfor_program()) +
                " enhance --range full - raw.yuv --size 176x144 --format yuv422p --mode 2 --strength 3");
    ASSERT_EQ(run.status, 0) << run.err;
    expect_enhanced_video(read_file(path("in.yuv")), read_file(path("raw.yuv")), false, 176, 144, "422", 2, 3);
}

// Tells whether the file system behind the folder supports O_TMPFILE, by opening such a file. The
// file never has a name, so closing it removes it and the folder listing stays as it was. Failure
// for some other reason also counts as no.
bool folder_takes_unnamed_files(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

TEST_F(CliTest, InterruptedRunLeavesNoFile) {
    write_file(path("in.y4m"), make_y4m("YUV4MPEG2 W176 H144", 176, 144, "420", 4, 6));
    struct Stop {
        const char* signal;
        // The shell reports death by a signal as 128 plus its number: 143 is 128 + 15 for TERM,
        // 137 is 128 + 9 for KILL.
        int status;
    };
    for (const Stop stop : {Stop{"TERM", 143}, Stop{"KILL", 137}}) {
        SCOPED_TRACE(stop.signal);
        // No handler can run on SIGKILL: only an unnamed file leaves nothing.
        if (std::string(stop.signal) == "KILL" && !folder_takes_unnamed_files(dir_)) continue;
        // Two and a half frames arrive, then the writer stalls; zanfor is
        // stopped once it holds its output file open (at most 10 s later).
        const std::string holds_output =
            "ls -l /proc/$pid/fd 2>/dev/null | grep -qF -e \"$PWD/#\" -e \"$PWD/.out.y4m.zanfor-\"";
        // Opening the fifo for both reading and writing on descriptor 3 does not block, and
        // keeping it open means zanfor sees no end of input. A frame is 6 + 38,016 bytes, so
        // 100,000 bytes hold two whole frames and part of a third. The loop polls 200 times at
        // 0.05 s until /proc shows the output open, either unnamed ("#") or under its temporary
        // name. "writing" is echoed only if that still holds just before the kill.
        const RunResult run = shell("rm -f stream; mkfifo stream && (" + quoted(zanfor_program()) +
                                    " enhance stream out.y4m & pid=$!; exec 3<>stream; timeout 10 head -c 100000 in.y4m >&3;"
                                    " for i in $(seq 200); do " + holds_output + " && break; sleep 0.05; done; " +
                                    holds_output + " && echo writing; kill -" + stop.signal +
                                    " $pid; wait $pid; echo status $?)");
        // Without the "writing" line the test could pass by stopping zanfor before it had created
        // anything.
        EXPECT_EQ(run.out, "writing\nstatus " + std::to_string(stop.status) + "\n") << run.err;
        // Neither out.y4m nor a temporary name may appear; the fifo is the test's own and is
        // removed at the start of the next round.
        EXPECT_EQ(listing(), (std::vector<std::string>{"in.y4m", "stream"}));
    }
}

TEST_F(CliTest, DefaultsAndTheEndOfOptions) {
    const Bytes in = make_y4m("YUV4MPEG2 W176 H144 C420", 176, 144, "420", 2, 5);
    write_file(path("-in.y4m"), in);
    // Black-stretch at strength 5, as in the element; "--" lets a name begin with "-".
    const RunResult run = zanfor("enhance --range full -q -- -in.y4m out.y4m");
    ASSERT_EQ(run.status, 0) << run.err;
    // The command names neither mode nor strength, so a change to either default fails here.
    expect_enhanced_video(in, read_file(path("out.y4m")), true, 176, 144, "420", 2, 5);
}

// On a terminal the progress line is ended before anything else is
// printed: the error of a truncated stream, and the shell's next line after
// an interrupt.
TEST_F(CliTest, ProgressLineIsEndedBeforeLaterOutput) {
    if (std::system("script --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
    Bytes cut = make_y4m("YUV4MPEG2 W176 H144", 176, 144, "420", 3, 6);
    // Frames are counted from 0: the first two stay whole and the third loses its last 10 bytes,
    // hence "frame 2" in the expected error.
    cut.resize(cut.size() - 10);
    write_file(path("cut.y4m"), cut);
    write_file(path("in.y4m"), make_y4m("YUV4MPEG2 W176 H144", 176, 144, "420", 4, 6));
    // The time limit keeps a hung run from blocking the suite. The variable hides the fixture's
    // zanfor() inside this test, so commands go through shell().
    const std::string zanfor = "timeout 20 " + quoted(zanfor_program());
    struct Case {
        // The text that must come straight after the line break that ends the progress line.
        std::string name, command, after;
    } cases[] = {
        {"error", zanfor + " enhance cut.y4m out.y4m; echo done", "zanfor: cut.y4m: frame 2"},
        {"interrupt",
         "mkfifo stream; " + zanfor +
             " enhance stream out.y4m & pid=$!; exec 3<>stream; timeout 10 head -c 100000 in.y4m >&3;"
             " for i in $(seq 200); do grep -qF ' fps' terminal.log && break; sleep 0.05; done; kill -INT $pid;"
             " wait $pid; echo done",
         "done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // script gives zanfor a terminal as its standard error; what the
        // terminal showed comes back as standard output, and is flushed to
        // terminal.log as it arrives, where the interrupt waits for the
        // progress line.
        const RunResult run = shell("script -qfec " + quoted(c.command) + " terminal.log");
        const std::size_t progress = run.out.find(" fps");
        ASSERT_NE(progress, std::string::npos) << "no progress line was drawn: " << run.out;
        // The search starts at the progress line, so an earlier match cannot stand in for output
        // that follows it.
        const std::size_t after = run.out.find(c.after, progress);
        ASSERT_NE(after, std::string::npos) << run.out;
        // The terminal turns the newline into \r\n.
        EXPECT_EQ(run.out.substr(after - 2, 2), "\r\n") << run.out;
        std::filesystem::remove(path("stream"));
        // The log has to go between cases: the interrupt case waits for " fps" in it, and the line
        // left by the error case would trigger the signal too early.
        std::filesystem::remove(path("terminal.log"));
    }
    EXPECT_FALSE(std::filesystem::exists(path("out.y4m")));
}

TEST_F(CliTest, StrengthZeroCopiesTheStream) {
    const Bytes in = make_y4m("YUV4MPEG2 W176 H144 C444", 176, 144, "444", 2, 1);
    write_file(path("in.y4m"), in);
    ASSERT_EQ(zanfor("enhance --range full in.y4m out.y4m --mode 2 --strength 0").status, 0);
    // Compares whole files, so the stream header and frame markers must also come through
    // unchanged.
    EXPECT_EQ(read_file(path("out.y4m")), in);
}

TEST_F(CliTest, ReplacesAnExistingOutputOnlyOnSuccess) {
    // The failing run has to come first: it must leave this text alone, and the good run then
    // replaces it.
    write_file(path("out.y4m"), std::string("keep me"));
    Bytes in = make_y4m("YUV4MPEG2 W176 H144 C420", 176, 144, "420", 3, 2);
    in.resize(in.size() - 100);  // the last frame is cut short
    write_file(path("in.y4m"), in);
    const RunResult failed = zanfor("enhance --range full in.y4m out.y4m --mode 1 --strength 5");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(read_file(path("out.y4m")), to_bytes("keep me"));
    EXPECT_EQ(listing(), (std::vector<std::string>{"in.y4m", "out.y4m"})) << "a temporary file was left behind";

    write_file(path("in.y4m"), make_y4m("YUV4MPEG2 W176 H144 C420", 176, 144, "420", 3, 2));
    ASSERT_EQ(zanfor("enhance --range full in.y4m out.y4m --mode 1 --strength 5").status, 0);
    expect_enhanced_video(read_file(path("in.y4m")), read_file(path("out.y4m")), true, 176, 144, "420", 1, 5);
    // The temporary name must be gone after success as well, not only after a failure.
    EXPECT_EQ(listing(), (std::vector<std::string>{"in.y4m", "out.y4m"}));
}

}  // namespace
}  // namespace cli_test
