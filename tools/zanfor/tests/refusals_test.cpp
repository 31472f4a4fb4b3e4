// SPDX-License-Identifier: BSD-2-Clause
// Inputs and command lines that zanfor refuses: each fails with a message
// that says what is wrong, exits non-zero and leaves no output behind.
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "cli_harness.h"
#include "support/front_end_refusals.h"
#include "zanfor_stream.h"

namespace cli_test {
namespace {

// Feeds bad files and bad arguments to the zanfor program as a child process, then checks its exit
// status, its error text and the names left in the test's directory. Small builders make the byte
// strings, bad_inputs() sets them out as a table, and RefusedInput runs one test for each row; the
// later tests write their own files and loop over local tables. Exit status 1 stands for a refused
// input or output and 2 for a refused command line. Directory listings are compared as ordered
// vectors, so expected names must be sorted.
Bytes y4m_with(const std::string& header, std::size_t payload) {
    Bytes bytes = to_bytes(header);
    // Only the added bytes get the value 40; the header stays as given, and a payload of 0 leaves
    // the header alone.
    bytes.resize(bytes.size() + payload, 40);
    return bytes;
}

Bytes sixteen_bit_png(uint32_t width, uint32_t height) {
    // The width is widened before the multiplication, so the product is computed in size_t rather
    // than in 32 bits.
    const std::vector<uint16_t> samples(std::size_t{width} * height, 5000);
    return encode_png(samples.data(), width, height, PNG_FORMAT_LINEAR_Y);
}

// A well-formed PNG below the 176x144 minimum, so the size is the only thing to refuse.
Bytes small_png() {
    const Bytes samples(100 * 100, 30);
    return encode_png(samples.data(), 100, 100, PNG_FORMAT_GRAY);
}

// One row of the table. The name becomes part of the gtest test name, so it must be unique and
// hold only letters and digits.
struct BadInput {
    std::string name;
    Bytes content;
    // Appended as it stands to the command line after the mode and strength; the raw YUV rows need
    // it to give the frame size.
    std::string extra_args;
    // A part of the expected error text, matched as a substring, so a row may quote just the words
    // that matter.
    std::string message;
};

// gtest finds this by argument-dependent lookup, so it has to stay in BadInput's namespace. It
// prints the name alone, where the default would dump the content.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

// Bytes in one 8-bit 4:2:0 frame of 176x144: 25344 luma samples and two chroma planes of 6336,
// 38016 in all.
const std::size_t kQcif420 = 176 * 144 * 3 / 2;

std::vector<BadInput> bad_inputs() {
    const Bytes frame = y4m_with("FRAME\n", kQcif420);
    const Bytes header = to_bytes("YUV4MPEG2 W176 H144 F25:1 C420jpeg\n");
    Bytes truncated = concat(concat(header, frame), frame);
    // Two whole frames less one byte: frame 0 is good and frame 1 has 38015 of its 38016 bytes,
    // the numbers its row expects in the message.
    truncated.resize(truncated.size() - 1);
    Bytes pgm16 = to_bytes("P5 176 144 65535\n");
    // Two bytes per sample make the picture complete, so the refusal must come from the depth and
    // not from missing data.
    pgm16.resize(pgm16.size() + 176 * 144 * 2, 1);
    Bytes png_cut = sixteen_bit_png(176, 144);
    // The 8-byte signature and the 25-byte IHDR chunk end at byte 33, so the cut at 40 falls
    // inside the next chunk: the format and an accepted size can still be read, the picture
    // cannot.
    png_cut.resize(40);
    Bytes pgm_short = to_bytes("P5 176 144 255\n");
    // 1000 of the 25344 bytes that the header promises.
    pgm_short.resize(pgm_short.size() + 1000, 1);
    // The comment takes 71680 bytes, past the 65536 a header may have, while the header and
    // picture around it are complete.
    Bytes pgm_long_comment = to_bytes("P5\n#" + std::string(70 * 1024, 'c') + "\n176 144\n255\n");
    pgm_long_comment.resize(pgm_long_comment.size() + 176 * 144, 1);
    Bytes ppm = to_bytes("P6\n176 144\n255\n");
    ppm.resize(ppm.size() + 176 * 144 * 3, 20);
    Bytes ppm16 = to_bytes("P6 176 144 65535\n");
    // Three channels of two bytes each, so again nothing but the depth is wrong.
    ppm16.resize(ppm16.size() + 176 * 144 * 6, 1);
    // The line does end in a newline, but only after more than 64 KiB, so a reader that searched
    // without a limit would find it.
    const Bytes long_frame_line = to_bytes("FRAME X" + std::string(70 * 1024, 'x') + "\n");
    // A good picture of the smallest accepted size. It is used whole with options that do not suit
    // PNG, and with extra bytes after its end.
    const Bytes grey_png = [] {
        const Bytes samples(176 * 144, 30);
        return encode_png(samples.data(), 176, 144, PNG_FORMAT_GRAY);
    }();
    // Frames are numbered from 0 in the messages: RawTruncated holds two frames and 10 bytes, so
    // frame 2 is the short one. TooSmall, TooWide and TooTall each miss one bound by 2. HeaderNul
    // passes its length of 30 because a string built from the literal alone would stop at the NUL,
    // which is byte 24 counting from 0.
    return {
        {"Empty", {}, "", "the input is empty"},
        {"NotAFormat", to_bytes("hello, world\n"), "", "unknown format"},
        {"HeaderWithoutNewline", to_bytes("YUV4MPEG2 W176 H144 C420"), "", "bad Y4M header: no end of line"},
        {"HeaderWithoutHeight", y4m_with("YUV4MPEG2 W176 C420\n", 0), "", "bad Y4M header: no height (H)"},
        {"HeaderBadWidth", y4m_with("YUV4MPEG2 W17a6 H144\n", 0), "", "width W17a6 is not a positive number"},
        {"HeaderBadRate", y4m_with("YUV4MPEG2 W176 H144 F25\n", 0), "", "frame rate F25 is not of the form N:D"},
        {"HeaderBadInterlace", y4m_with("YUV4MPEG2 W176 H144 Ix\n", 0), "", "interlacing Ix"},
        {"DeeperThan16Bits", y4m_with("YUV4MPEG2 W176 H144 C420p18\n", 0), "",
         "C420p18 has 18 bits per sample; 8 to 16 are taken (convert with ffmpeg -pix_fmt yuv420p16le"},
        {"DeeperThan16BitsMono", y4m_with("YUV4MPEG2 W176 H144 Cmono32\n", 0), "", "Cmono32 has 32 bits per sample"},
        {"UnknownColourSpace", y4m_with("YUV4MPEG2 W176 H144 C410\n", 0), "", "colour space C410 is not supported"},
        {"TooSmall", y4m_with("YUV4MPEG2 W174 H144\n", 0), "",
         "frame size 174x144 is outside the accepted range 176x144 to 8192x4352; scale it into that range first "
         "(for example ffmpeg -vf scale=3840:-2)"},
        {"TooWide", y4m_with("YUV4MPEG2 W8194 H1090\n", 0), "", "outside the accepted range 176x144 to 8192x4352"},
        {"TooTall", y4m_with("YUV4MPEG2 W4096 H4354 C420p10\n", 0), "", "frame size 4096x4354 is outside"},
        {"MissingFrameMarker", concat(concat(header, frame), y4m_with("FRAMX\n", kQcif420)), "",
         "frame 1: missing FRAME marker"},
        {"GarbageAfterFrame", concat(concat(header, frame), to_bytes("junk")), "", "frame 1: missing FRAME marker"},
        {"TruncatedFrame", truncated, "", "frame 1: truncated frame: 38015 of 38016 bytes"},
        {"TruncatedFrameLine", concat(concat(header, frame), to_bytes("FRAME")), "", "frame 1: truncated FRAME line"},
        {"RawTruncated", Bytes(kQcif420 * 2 + 10, 50), "--size 176x144", "frame 2: truncated frame"},
        {"RawTooSmall", Bytes(100 * 100, 50), "--size 100x100 --format gray", "outside the accepted range"},
        {"Pgm16Bit", pgm16, "", "16-bit PGM"},
        {"PgmTruncated", pgm_short, "", "truncated picture"},
        {"PgmAscii", to_bytes("P2 176 144 255\n0 0 0\n"), "", "P2 is not supported"},
        {"Png16BitTooLarge", sixteen_bit_png(8200, 144), "", "frame size 8200x144 is outside the accepted range"},
        {"PngTooSmall", small_png(), "", "frame size 100x100 is outside the accepted range"},
        {"PngTruncated", png_cut, "", "cannot read PNG"},
        {"PngTrailingData", concat(grey_png, to_bytes("more")), "", "unexpected data after the picture"},
        {"FrameLineTooLong", concat(concat(header, long_frame_line), Bytes(kQcif420, 1)), "",
         "frame 0: FRAME line longer than 64 KiB"},
        {"HeaderCrLf", y4m_with("YUV4MPEG2 W176 H144 F25:1 C420jpeg\r\n", 0), "",
         "bad Y4M header: the line ends in \\r\\n; Y4M lines end in \\n alone"},
        {"FrameLineCrLf", concat(header, y4m_with("FRAME\r\n", kQcif420)), "", "frame 0: the FRAME line ends in \\r\\n"},
        {"HeaderNul", y4m_with(std::string("YUV4MPEG2 W176 H144 C420\0jpeg\n", 30), 0), "",
         "bad Y4M header: control character \\0 at byte 24"},
        {"HeaderEscape", y4m_with("YUV4MPEG2 W176 H144 C42\x1b\n", 0), "", "control character \\x1b at byte 23"},
        {"PgmLongComment", pgm_long_comment, "", "bad PGM header: a comment runs past the 64 KiB a header may take"},
        {"Ppm16Bit", ppm16, "", "16-bit PPM (maximum value 65535) is not supported"},
        {"PpmTrailingData", concat(ppm, to_bytes("\n")), "", "unexpected data after the picture"},
        {"SizeWithY4m", concat(header, frame), "--size 176x144",
         "the input is Y4M (told by its first bytes); --size and --format are for raw YUV input only"},
        {"FormatWithPng", grey_png, "--size 176x144 --format gray", "the input is PNG (told by its first bytes)"},
        {"SizeWithPpm", ppm, "--size 176x144", "the input is PGM or PPM (told by its first bytes)"},
    };
}

// The parameter comes in through WithParamInterface because CliTest already is a gtest fixture;
// TestWithParam would bring in testing::Test a second time.
class RefusedInput : public CliTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(RefusedInput, FailsWithItsMessageAndLeavesNoOutput) {
    const BadInput& c = GetParam();
    write_file(path("in.bin"), c.content);
    // The output is called plain "out", with no extension, so a row cannot fail over a name that
    // disagrees with the input's format.
    const RunResult run = zanfor("enhance in.bin out --mode 1 --strength 5 " + c.extra_args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("in.bin: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // The exact listing also catches a partial or temporary file under another name, even in rows
    // where frame 0 was good and the failure came later.
    EXPECT_EQ(listing(), std::vector<std::string>{"in.bin"});
    EXPECT_EQ(read_file(path("in.bin")), c.content);
}

// Each row's name is the test's suffix, so a failure can be rerun alone with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Table, RefusedInput, ::testing::ValuesIn(bad_inputs()),
                         [](const auto& test) { return test.param.name; });

// The largest accepted PNG decodes to about 8.4 MB; no input, however long,
// may make the reader hold much more than that. The bound (MiB) covers the
// process and its libraries too, which AddressSanitizer's shadow memory
// makes about three times larger; either stays well below the 300 MB the
// inputs would take if they were read whole.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakBound = 192;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// __has_feature is tested in a nested #if because a compiler that lacks it could not parse it in
// the same condition as the defined() check.
constexpr long kPeakBound = 192;
#else
constexpr long kPeakBound = 64;
#endif
#else
constexpr long kPeakBound = 64;
#endif

// The endless inputs are made by the shell as they are read, so nothing of their size is ever
// stored on disk.
TEST_F(CliTest, PngInputUsesBoundedMemory) {
    // The doubled backslashes leave the escapes for the shell's printf to turn into bytes. With
    // the signature in front, the input is taken for PNG and reaches that reader.
    const std::string signature = "printf '\\x89PNG\\r\\n\\x1a\\n'";
    const struct Case {
        std::string name, body, message;
    } cases[] = {
        {"zeros", "head -c 300000000 /dev/zero", "cannot read PNG"},
        // A header of the largest accepted size, then an IDAT chunk that claims 2 GB.
        {"endless IDAT",
         "printf '\\x00\\x00\\x00\\x0dIHDR\\x00\\x00\\x07\\x80\\x00\\x00\\x04\\x40\\x08\\x06\\x00\\x00\\x00\\x0f\\xa2\\x4e\\xef'"
         "; printf '\\x7f\\xff\\xff\\xffIDAT'; head -c 300000000 /dev/zero",
         "standard input: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Process substitution is bash syntax, so shell() has to run bash. The program reads from
        // a pipe, whose length it cannot ask for in advance, and head ends early once the reader
        // has gone.
        const RunResult run = shell(quoted(zanfor_program()) + " enhance - out.png --mode 2 --strength 5 < <(" + signature + "; " + c.body +
                                    ")");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(listing(), std::vector<std::string>{});
    }
    // RUSAGE_CHILDREN reports the largest single child waited for so far, not a sum. It spans the
    // whole test process, so children of tests run earlier in the same process count too.
    rusage usage{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    // ru_maxrss is in KiB on Linux, hence the factor: a bound of 64 MiB is 65536 KiB.
    EXPECT_LE(usage.ru_maxrss, kPeakBound * 1024) << "peak resident memory in KiB of the largest child";
}

// The output has the input's format, so a name that says otherwise is a
// mistake; a name with no known extension is taken as it is.
TEST_F(CliTest, OutputNamedForAnotherFormat) {
    write_file(path("in.y4m"), make_y4m("YUV4MPEG2 W176 H144", 176, 144, "420", 1, 1));
    write_file(path("in.yuv"), dark_samples(176 * 144 * 3 / 2, 2));
    Bytes ppm = to_bytes("P6\n176 144\n255\n");
    ppm.resize(ppm.size() + 176 * 144 * 3, 20);
    write_file(path("in.ppm"), ppm);
    // In sorted order, since this is the start of the expected listing in each round.
    const std::vector<std::string> inputs = {"in.ppm", "in.y4m", "in.yuv"};
    struct Case {
        std::string args;
        std::string out;
        std::string message;  // empty: accepted
    };
    // The extension is compared without regard to case but quoted as typed, as out.YUV shows. A
    // PPM input may be written to .pnm but not to .pgm.
    for (const Case& c : std::vector<Case>{
             {"in.y4m", "out.png", "out.png: the name ends in .png but the input is Y4M"},
             {"in.y4m", "out.YUV", "out.YUV: the name ends in .YUV but the input is Y4M"},
             {"in.ppm", "out.pgm", "out.pgm: the name ends in .pgm but the input is PPM"},
             {"in.yuv --size 176x144", "out.y4m", "the name ends in .y4m but the input is raw YUV"},
             {"in.ppm", "out.pnm", ""},
             {"in.yuv --size 176x144 --format nv12", "out.nv12", ""},
             {"in.y4m", "out", ""},
         }) {
        SCOPED_TRACE(c.args + " " + c.out);
        const RunResult run = zanfor("enhance " + c.args + " " + c.out);
        std::vector<std::string> expected = inputs;
        if (c.message.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
            // An accepted row must leave its output beside the three inputs, and nothing else.
            expected.push_back(c.out);
            std::sort(expected.begin(), expected.end());
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        }
        EXPECT_EQ(listing(), expected);
        // Each round must start with just the inputs. After a refusal there is nothing to delete,
        // and remove() then returns false without throwing.
        std::filesystem::remove(path(c.out));
    }
}

// timeout ends a program that sits waiting for typed input, so the test cannot hang. The
// typescript goes to /dev/null because script would otherwise create a file in the directory and
// upset the listing.
TEST_F(CliTest, TerminalAsInputIsRefused) {
    if (std::system("script --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
    // script gives zanfor a terminal as its standard input and output.
    const RunResult run =
        shell("script -qec " + quoted("timeout 10 " + quoted(zanfor_program()) + " enhance - out.y4m; echo status $?") +
              " /dev/null");
    // The error text is looked for in run.out because a terminal merges standard output and
    // standard error, and script passes both on as its own output.
    EXPECT_NE(run.out.find("standard input is a terminal"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("status 1"), std::string::npos) << run.out;
    EXPECT_EQ(listing(), std::vector<std::string>{});
}

// The arguments are well formed, so this is status 1 and not 2. The empty listing shows that no
// output is left behind when the input cannot be opened.
TEST_F(CliTest, UnreadableInput) {
    const RunResult run = zanfor("enhance missing.y4m out.y4m --mode 1 --strength 5");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing.y4m: cannot open: No such file or directory"), std::string::npos) << run.err;
    EXPECT_TRUE(listing().empty());
}

TEST_F(CliTest, BadCommandLines) {
    // The input is good and present, so a refusal can only come from the arguments.
    write_file(path("in.y4m"), make_y4m("YUV4MPEG2 W176 H144", 176, 144, "420", 1, 1));
    struct BadLine {
        std::string args;
        std::string message;
    };
    // Values must be judged whole: 0x101 is 257 and 266 is 256 + 10, so cut to 8 bits they would
    // become 1 and 10, and the 23-digit number does not fit in 64 bits. The $'...' rows use bash
    // quoting to pass real control characters, which the message must show as escapes: octal 033
    // comes back as \x1b. Options belong to commands, so inspect does not know the --edges that
    // enhance takes.
    for (const BadLine& c : std::vector<BadLine>{
             {"enhance in.y4m out.y4m --mode 3 --strength 5", "invalid --mode '3'"},
             {"enhance in.y4m out.y4m --mode 0x101 --strength 5", "invalid --mode '0x101'"},
             {"enhance in.y4m out.y4m --mode 1 --strength 11", "invalid --strength '11'"},
             {"enhance in.y4m out.y4m --mode 1 --strength 266", "invalid --strength '266'"},
             {"enhance in.y4m out.y4m --mode 1 --strength -1", "invalid --strength '-1'"},
             {"enhance in.y4m --mode 2 --strength 5", "needs an input and an output"},
             {"enhance in.y4m out.y4m --mode 2 --strength 5 --colour red", "unknown option '--colour'"},
             {"enhance in.y4m out.y4m --mode 2 --strength", "option --strength needs a value"},
             {"enhance in.y4m out.y4m --mode 2 --strength 5 --size 176", "invalid --size '176'"},
             {"enhance in.y4m out.y4m --size 176x144 --format rgb24", "invalid --format 'rgb24'"},
             {"compare in.y4m out.png --frame x", "invalid --frame 'x'"},
             {"transmogrify", "unknown command 'transmogrify'"},
             {"enhance in.y4m out.y4m --mode $'1\\r' --strength 5", "invalid --mode '1\\r'"},
             {"enhance in.y4m out.y4m --mode 1 --strength $'5\\0335'", "invalid --strength '5\\x1b5'"},
             {"enhance in.y4m out.y4m --smooth -1", "invalid --smooth '-1': use a whole number of frames from 0"},
             {"enhance in.y4m out.y4m --smooth 251", "invalid --smooth '251'"},
             {"enhance in.y4m out.y4m --smooth 99999999999999999999999", "invalid --smooth '99999999999999999999999'"},
             {"inspect in.y4m --smooth 2.5", "invalid --smooth '2.5'"},
             {"compare in.y4m out.png --smooth x", "invalid --smooth 'x'"},
             {"enhance in.y4m out.y4m --active-area letterbox", "invalid --active-area 'letterbox': use full or auto"},
             {"inspect in.y4m --active-area AUTO", "invalid --active-area 'AUTO'"},
             {"enhance in.y4m out.y4m --edges all", "invalid --edges 'all': use whole or library"},
             {"inspect in.y4m --edges library", "unknown option '--edges'"},
             {"enhance in.y4m out.y4m --range tv", "invalid --range 'tv': use auto, full or limited"},
             {"compare in.y4m out.png --lookahead yes", "invalid --lookahead 'yes': use off or on"},
         }) {
        SCOPED_TRACE(c.args);
        const RunResult run = zanfor(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(listing(), std::vector<std::string>{"in.y4m"});
    }
}

// The cases every front end refuses out loud (stream/tests).
TEST_F(CliTest, RefusesTheFrontEndsSettingCases) {
    write_file(path("in.y4m"), make_y4m("YUV4MPEG2 W176 H144", 176, 144, "420", 1, 1));
    // The table is shared with other front ends, so a case added there is tested here as well.
    for (const testing_support::FrontEndRefusal& c : testing_support::front_end_refusals()) {
        SCOPED_TRACE(c.line);
        const RunResult run = zanfor("enhance in.y4m out.y4m --" + c.option + " " + c.value);
        EXPECT_EQ(run.status, 2);
        // An unknown option is reported by its name alone. For a known option with a bad value the
        // shared case builds the text, and is given the option as this program spells it, with the
        // two dashes.
        const std::string message =
            c.unknown ? "unknown option '--" + c.option + "'" : c.refused_value("--" + c.option);
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(listing(), std::vector<std::string>{"in.y4m"});
    }
}

TEST_F(CliTest, RefusesToWriteOverTheInput) {
    const Bytes in = make_y4m("YUV4MPEG2 W176 H144", 176, 144, "420", 2, 1);
    write_file(path("in.y4m"), in);
    // A hard link has a path of its own but the same inode, so comparing names, even resolved
    // ones, would not catch it; the files themselves must be compared.
    ASSERT_EQ(::link(path("in.y4m").c_str(), path("hard.y4m").c_str()), 0);
    // The link's target is relative and is resolved from the directory that holds the link, so it
    // points to in.y4m beside it.
    std::filesystem::create_symlink("in.y4m", path("soft.y4m"));
    for (const std::string out : {"in.y4m", "./in.y4m", "hard.y4m", "soft.y4m"}) {
        SCOPED_TRACE(out);
        const RunResult run = zanfor("enhance in.y4m " + out + " --mode 1 --strength 5");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("is the input file"), std::string::npos) << run.err;
    }
    // The same file arriving as standard input.
    const RunResult run = zanfor("enhance - in.y4m --mode 1 --strength 5", path("in.y4m").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("is the input file"), std::string::npos) << run.err;
    // Checked after all five attempts: opening the output for writing before the comparison would
    // have cut the input to nothing.
    EXPECT_EQ(read_file(path("in.y4m")), in);
    // Both links must still be there, and no temporary file beside them.
    EXPECT_EQ(listing(), (std::vector<std::string>{"hard.y4m", "in.y4m", "soft.y4m"}));
}

}  // namespace
}  // namespace cli_test
