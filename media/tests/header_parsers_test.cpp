// SPDX-License-Identifier: BSD-2-Clause
// The parsers of untrusted header bytes, each as a table of inputs and the
// geometry or the error they give: Y4M stream headers and FRAME lines,
// netpbm (PGM, PPM) headers, and the raw formats' names and frame sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "input_file.h"
#include "media_error.h"
#include "netpbm.h"
#include "raw_yuv.h"
#include "y4m_header.h"

namespace zanfor::media {
namespace {

// What a header gives: a geometry, or an error whose message holds `error`.
struct Expected {
    // The size stays 0x0 in an error case, where check() never compares it.
    uint32_t width = 0, height = 0;
    ChromaLayout chroma = ChromaLayout::k420;
    uint32_t bits = 8;
    // Empty means that the header must be accepted. check() tells the two kinds of case apart by
    // this alone, so an error case needs some text here.
    std::string error;
};

Expected geometry(uint32_t width, uint32_t height, ChromaLayout chroma, uint32_t bits = 8) {
    return Expected{width, height, chroma, bits, {}};
}
Expected error(const std::string& text) { return Expected{0, 0, ChromaLayout::k420, 8, text}; }

// Runs parse on one input and compares the outcome. Only MediaError counts as a refusal; an
// exception of another type leaves check() and fails the test.
template <typename Parse>
void check(const std::string& input, const Expected& expected, Parse parse) {
    // The cases of a table share one call, so a failure's line number does not tell them apart;
    // the trace names the input.
    SCOPED_TRACE(testing::Message() << "input: \"" << input << "\"");
    try {
        const FrameGeometry got = parse(input);
        // A failed ASSERT returns from check() only, so the caller's loop goes on to the next
        // case. It also keeps the 0x0 geometry of an error case from being compared below.
        ASSERT_TRUE(expected.error.empty()) << "accepted, expected the error: " << expected.error;
        EXPECT_EQ(got.width, expected.width);
        EXPECT_EQ(got.height, expected.height);
        EXPECT_EQ(got.chroma, expected.chroma);
        EXPECT_EQ(got.bits, expected.bits);
    } catch (const MediaError& e) {
        ASSERT_FALSE(expected.error.empty()) << "refused: " << e.what();
        // A case quotes only a part of the message, so the source name in front and any advice at
        // the end can change freely.
        EXPECT_NE(std::string(e.what()).find(expected.error), std::string::npos) << e.what();
    }
}

TEST(HeaderParsers, Y4mHeaders) {
    using enum ChromaLayout;
    // The sizes probe the limits: 8192x4352 passes, while one more in width or in height is
    // refused. W1234567890 has ten digits, one more than parse_number takes. C420p17 is understood
    // as a depth and refused for it, unlike C420x, which is no known space. In the \x01 case the
    // space after it ends the escape; a hex digit there would be read as part of it.
    const struct {
        const char* line;
        Expected expected;
    } cases[] = {
        {"YUV4MPEG2 W352 H288 F25:1 Ip A1:1 C420jpeg\n", geometry(352, 288, k420)},
        {"YUV4MPEG2 W176 H144\n", geometry(176, 144, k420)},  // 4:2:0 when C is missing
        {"YUV4MPEG2 W720 H576 C422\n", geometry(720, 576, k422)},
        {"YUV4MPEG2 W720 H576 C411\n", geometry(720, 576, k411)},
        {"YUV4MPEG2 W1920 H1088 C444\n", geometry(1920, 1088, k444)},
        {"YUV4MPEG2 W176 H144 C444alpha\n", geometry(176, 144, k444Alpha)},
        {"YUV4MPEG2 W176 H144 Cmono\n", geometry(176, 144, kMono)},
        {"YUV4MPEG2  W176  H144 XYSCSS=420JPEG Zsomething \n", geometry(176, 144, k420)},
        {"YUV4MPEG2 W176 H144", error("bad Y4M header: no end of line")},
        {"YUV4MPEG W176 H144\n", error("it does not begin with YUV4MPEG2")},
        {"YUV4MPEG2W176 H144\n", error("no space after YUV4MPEG2")},
        {"YUV4MPEG2 W176 H144\r\n", error("ends in \\r\\n")},
        {"YUV4MPEG2 W176\x01 H144\n", error("control character")},
        {"YUV4MPEG2 W0 H144\n", error("width W0 is not a positive number")},
        {"YUV4MPEG2 W1234567890 H144\n", error("width W1234567890 is not a positive number")},
        {"YUV4MPEG2 W-176 H144\n", error("width W-176 is not a positive number")},
        {"YUV4MPEG2 W176 Hx\n", error("height Hx is not a positive number")},
        {"YUV4MPEG2 W176 H144 F25\n", error("frame rate F25 is not of the form N:D")},
        {"YUV4MPEG2 W176 H144 A1\n", error("aspect ratio A1 is not of the form N:D")},
        {"YUV4MPEG2 W176 H144 Ix\n", error("interlacing Ix is not one of")},
        {"YUV4MPEG2 W176 H144 C420p10\n", geometry(176, 144, k420, 10)},
        {"YUV4MPEG2 W176 H144 C444p16\n", geometry(176, 144, k444, 16)},
        {"YUV4MPEG2 W176 H144 C420p17\n", error("C420p17 has 17 bits per sample; 8 to 16 are taken")},
        {"YUV4MPEG2 W176 H144 C420x\n", error("colour space C420x is not supported")},
        {"YUV4MPEG2 H144\n", error("no width (W)")},
        {"YUV4MPEG2 W176\n", error("no height (H)")},
        {"YUV4MPEG2 W175 H144\n", error("frame size 175x144 is outside the accepted range")},
        {"YUV4MPEG2 W8192 H4352\n", geometry(8192, 4352, k420)},
        {"YUV4MPEG2 W8193 H4352\n", error("frame size 8193x4352 is outside")},
        {"YUV4MPEG2 W176 H4353\n", error("frame size 176x4353 is outside")},
    };
    for (const auto& c : cases)
        check(c.line, c.expected, [](const std::string& line) { return parse_y4m_header(line, "in.y4m").geometry; });
}

TEST(HeaderParsers, Y4mHeaderKeepsItsBytes) {
    // The line is kept whole, with its newline and with parameters of which the parser stores
    // nothing, such as the frame rate.
    const std::string line = "YUV4MPEG2 W176 H144 F30000:1001 XCOLORRANGE=FULL\n";
    EXPECT_EQ(parse_y4m_header(line, "in.y4m").line, line);
}

TEST(HeaderParsers, Y4mFrameLines) {
    // FRAMES gives the same problem as FRAM, since only a space or the end of the line may follow
    // the marker. The doubled space, which the stream header tolerates, is refused here.
    const struct {
        const char* line;
        const char* problem;  // a part of what is wrong; empty: accepted
    } cases[] = {
        {"FRAME\n", ""},
        {"FRAME Ip XA=1\n", ""},
        {"FRAM\n", "missing FRAME marker"},
        {"FRAMES\n", "missing FRAME marker"},
        {"FRAME", "FRAME line has no end of line"},
        {"FRAME\r\n", "ends in \\r\\n"},
        {"FRAME  Ip\n", "empty parameter in the FRAME line"},
    };
    for (const auto& c : cases) {
        const std::string problem = check_y4m_frame_line(c.line);
        // An accepted line needs its own comparison: find("") succeeds in any string, so the
        // search below would pass whatever the problem was.
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "") << c.line;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.line << ": " << problem;
    }
}

// NetpbmInput reads from an InputFile, which is opened by path, so each case is written to a real
// file first.
class NetpbmHeaders : public testing::Test {
protected:
    FrameGeometry parse(const std::string& bytes) {
        {
            // The inner block destroys the stream, and so flushes and closes it, before InputFile
            // opens the path. All cases share the path, and trunc drops the bytes of the case
            // before; binary keeps the line ends as given.
            std::ofstream out(path_, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        InputFile file(path_.string());
        return NetpbmInput(file).geometry();
    }
    // This runs after a failed assertion too, so the file does not stay behind.
    void TearDown() override { std::filesystem::remove(path_); }

    // The process id keeps test processes that run at the same time from writing to one another's
    // file.
    std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                  ("zanfor-netpbm-" + std::to_string(::getpid()) + ".pnm");
};

TEST_F(NetpbmHeaders, GeometryOrError) {
    using enum ChromaLayout;
    // These 76032 bytes are a whole 176x144 PPM, and more than a PGM of that size needs. The
    // 352x288 P6 case would need 304128, yet it must be accepted, so the geometry may not depend
    // on all samples being there.
    const std::string samples(176 * 144 * 3, '\x40');
    // P6 cases expect kMono like the P5 ones: the geometry does not show that the picture has
    // colour. The header fields may be parted by spaces, tabs, carriage returns, newlines or
    // comments.
    const struct {
        std::string bytes;
        Expected expected;
    } cases[] = {
        {"P5\n176 144\n255\n" + samples, geometry(176, 144, kMono)},
        {"P6 352 288 255 " + samples, geometry(352, 288, kMono)},
        {"P5\n# a comment\n176 # and another\n144\n255\n" + samples, geometry(176, 144, kMono)},
        {"P5\t176\r144 255\n" + samples, geometry(176, 144, kMono)},
        {"P2\n176 144\n255\n", error("netpbm type P2 is not supported; only binary PGM (P5) and PPM (P6) are")},
        {"P7\n", error("netpbm type P7 is not supported")},
        {"GIF89a", error("not a PGM or PPM file")},
        {"P", error("not a PGM or PPM file")},
        {"", error("not a PGM or PPM file")},
        {"P5\n176 144\n65535\n" + samples, error("16-bit PGM (maximum value 65535) is not supported")},
        {"P6\n176 144\n100\n" + samples, error("PPM maximum value 100 is not supported; only 255 is")},
        {"P5\n176\n", error("bad PGM header: no height")},
        {"P5\nx 144 255\n", error("bad PGM header: no width")},
        {"P5\n176 144 255", error("no whitespace before the samples")},
        {"P5\n99999999999 144 255\n", error("width is too large")},
        {"P5\n# an endless comment", error("bad PGM header")},
        {"P5\n175 144\n255\n" + samples, error("frame size 175x144 is outside the accepted range")},
        {"P6\n8193 144\n255\n", error("frame size 8193x144 is outside")},
    };
    // The first 40 bytes serve only as the trace, to keep thousands of sample bytes out of a
    // failure message; the lambda ignores them and parses the whole of c.bytes.
    for (const auto& c : cases) check(c.bytes.substr(0, 40), c.expected, [&](const std::string&) { return parse(c.bytes); });
}

TEST(HeaderParsers, RawLayouts) {
    using enum ChromaLayout;
    const struct {
        const char* name;
        // Without a value the name must be refused, and the rest of the row is not looked at.
        std::optional<ChromaLayout> chroma;
        uint32_t bits;
        bool high_aligned;
        uint32_t width, height;
        // For yuv420p at 353x145 the chroma planes are 177x73, so the frame takes 51185 + 2 *
        // 12921 = 77027 bytes. In 4:1:1 a width of 357 gives chroma rows of 90 samples.
        std::size_t frame_bytes;  // chroma planes of odd sizes rounded up, as ffmpeg stores them
    } cases[] = {
        {"yuv420p", k420, 8, false, 353, 145, 353 * 145 + 2 * 177 * 73},
        {"yuvj420p", k420, 8, false, 176, 144, 176 * 144 * 3 / 2},
        {"nv12", k420, 8, false, 353, 145, 353 * 145 + 2 * 177 * 73},
        {"nv21", k420, 8, false, 176, 144, 176 * 144 * 3 / 2},
        {"yuv422p", k422, 8, false, 355, 144, 355 * 144 + 2 * 178 * 144},
        {"yuvj422p", k422, 8, false, 176, 144, 176 * 144 * 2},
        {"yuv411p", k411, 8, false, 357, 144, 357 * 144 + 2 * 90 * 144},
        {"yuv444p", k444, 8, false, 176, 145, 176 * 145 * 3},
        {"yuvj444p", k444, 8, false, 176, 144, 176 * 144 * 3},
        {"yuva444p", k444Alpha, 8, false, 176, 144, 176 * 144 * 4},
        {"gray", kMono, 8, false, 177, 144, 177 * 144},
        {"gray8", kMono, 8, false, 176, 144, 176 * 144},
        {"yuv420p10le", k420, 10, false, 353, 145, 2 * (353 * 145 + 2 * 177 * 73)},
        {"p010le", k420, 10, true, 176, 144, 2 * 176 * 144 * 3 / 2},
        {"p016le", k420, 16, true, 176, 144, 2 * 176 * 144 * 3 / 2},
        {"yuv444p12le", k444, 12, false, 176, 144, 2 * 176 * 144 * 3},
        {"gray16le", kMono, 16, false, 177, 144, 2 * 177 * 144},
        {"rgb24", std::nullopt, 0, false, 0, 0, 0},
        {"YUV420P", std::nullopt, 0, false, 0, 0, 0},
        {"yuv420p10be", std::nullopt, 0, false, 0, 0, 0},
        {"", std::nullopt, 0, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RawFormat> format = parse_raw_format(c.name);
        // This ends the whole test on a mismatch, so below it format and c.chroma either both have
        // a value or both have none.
        ASSERT_EQ(format.has_value(), c.chroma.has_value());
        if (!format) continue;
        EXPECT_EQ(format->chroma, *c.chroma);
        EXPECT_EQ(format->bits, c.bits);
        EXPECT_EQ(format->high_aligned, c.high_aligned);
        FrameGeometry geometry;
        geometry.width = c.width;
        geometry.height = c.height;
        geometry.chroma = format->chroma;
        geometry.bits = format->bits;
        // The alignment only says where the bits sit in the 16-bit word, so p010le takes as many
        // bytes as yuv420p10le.
        geometry.high_aligned = format->high_aligned;
        EXPECT_EQ(geometry.frame_bytes(), c.frame_bytes);
        // Each name that parses must also be offered to the user in messages and help.
        EXPECT_NE(raw_format_names().find(c.name), std::string::npos);
    }
}

}  // namespace
}  // namespace zanfor::media
