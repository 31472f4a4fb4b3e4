// SPDX-License-Identifier: BSD-2-Clause
#include "cli_harness.h"

#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

namespace cli_test {

// Makes video and picture fixtures from seeded random samples, runs the zanfor program on them
// through a shell or a direct fork, and compares the bytes that come out. The expected luma is
// computed in this process by tool_enhanced through the stream library, so expect_enhanced_video
// sets two routes to one result side by side. plane_sizes fixes the frame layout for both
// make_y4m, which writes streams, and the checker, which walks them. SetUp gives each test its own
// folder, and commands run inside it, so plain file names in their arguments mean fixture files.
const char* zanfor_program() { return ZANFOR_PROGRAM; }

// The shell exits with 127 when it finds no such program, so zero means that ffmpeg exists and
// runs.
bool have_ffmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// A file that cannot be opened gives empty bytes rather than an error, so a test that needs
// content has to check the size.
Bytes read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_file(const std::filesystem::path& path, const std::string& text) { write_file(path, to_bytes(text)); }

Bytes to_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Within single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'. This also holds
// when nested, as shell() quotes a command that already contains quoted paths.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

Bytes dark_samples(std::size_t count, uint32_t seed) {
    // The standard fixes mt19937's sequence, so a seed gives the same fixture on every platform.
    std::mt19937 random(seed);
    Bytes samples(count);
    for (auto& sample : samples) {
        const uint32_t r = random();
        // The low four bits pick the branch: about one sample in sixteen is bright, 120 to 255,
        // and the rest are 8 to 97. The value itself comes from bits 8 and up, apart from the bits
        // that made the choice.
        sample = static_cast<uint8_t>((r & 0xF) == 0 ? 120 + (r >> 8) % 136 : 8 + (r >> 8) % 90);
    }
    return samples;
}

Bytes deep_samples(std::size_t count, uint32_t bits, bool high_aligned, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes words(2 * count);
    const uint32_t top = 1u << bits;
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t r = random();
        // The split of dark_samples scaled to the depth: with 10 bits top is 1024, so bright
        // values run from 480 to 1023 and dark ones from 32 to 391.
        uint32_t v = (r & 0xF) == 0 ? top * 120 / 256 + (r >> 8) % (top * 136 / 256) : top / 32 + (r >> 8) % (top * 90 / 256);
        // Moves the value to the top of the word: 10-bit 1023 becomes 65472, with the low six bits
        // zero.
        if (high_aligned) v <<= 16 - bits;
        words[2 * i] = static_cast<uint8_t>(v);
        words[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return words;
}

Bytes tool_enhanced(const uint8_t* luma, uint32_t width, uint32_t height, uint32_t mode, uint32_t strength,
                    const Samples& samples) {
    // The stream rewrites the plane in place, so it gets a copy and the caller's input stays as it
    // was for later comparisons.
    Bytes plane(luma, luma + std::size_t{width} * height * samples.bytes());
    // With smoothing 0 and the full active area a frame's result depends on that frame alone, so a
    // new stream for each call must agree with the tool's one stream over a whole clip.
    const ZanforStreamSettings settings{mode, strength, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE,
                                        samples.range, ZANFOR_LOOKAHEAD_OFF};
    ZanforStream* stream = zanfor_stream_new(&settings);
    // The stride is in bytes, so 360 deep samples need 720. The fields set below then replace the
    // 8-bit description.
    ZanforPlane view = zanfor_plane_8bit(plane.data(), static_cast<uint32_t>(width * samples.bytes()), width, height);
    view.bits = samples.bits;
    view.alignment = samples.high_aligned ? ZANFOR_ALIGN_HIGH : ZANFOR_ALIGN_LOW;
    view.range = samples.range;
    view.interlaced = samples.interlaced ? 1 : 0;
    EXPECT_EQ(zanfor_stream_process_frame(stream, &view, nullptr), 0) << width << "x" << height << " " << samples.bits;
    zanfor_stream_free(stream);
    return plane;
}

PlaneSizes plane_sizes(uint32_t width, uint32_t height, const std::string& layout, std::size_t sample_bytes) {
    const std::size_t luma = std::size_t{width} * height * sample_bytes;
    // Rounded up, so an odd edge still has chroma: width 5 gives 3 samples at half width and 2 at
    // quarter width.
    const std::size_t half_width = (width + 1) / 2, quarter_width = (width + 3) / 4;
    if (layout == "420") return {luma, half_width * ((height + 1) / 2) * sample_bytes};
    if (layout == "422") return {luma, half_width * height * sample_bytes};
    if (layout == "411") return {luma, quarter_width * height * sample_bytes};
    if (layout == "444") return {luma, luma};
    if (layout == "444alpha") return {luma, luma, luma};
    return {luma, 0};
}

namespace {

std::string take_line(const Bytes& bytes, std::size_t& at) {
    const auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), '\n');
    std::string line(bytes.begin() + static_cast<std::ptrdiff_t>(at), end);
    // Steps over the newline, so after a FRAME line the position is the first byte of the frame's
    // luma.
    at = static_cast<std::size_t>(end - bytes.begin()) + 1;
    return line;
}

}  // namespace

// The input drives the loop: a frame missing from out fails inside it, and surplus bytes fail at
// the end. A failed ASSERT leaves only this function, and the calling test goes on.
void expect_enhanced_video(const Bytes& in, const Bytes& out, bool y4m, uint32_t width, uint32_t height,
                           const std::string& layout, uint32_t mode, uint32_t strength, const Samples& samples) {
    const PlaneSizes sizes = plane_sizes(width, height, layout, samples.bytes());
    std::size_t at_in = 0, at_out = 0;
    if (y4m) {
        ASSERT_EQ(take_line(in, at_in), take_line(out, at_out)) << "stream header";
    }
    for (int frame = 0; at_in < in.size(); ++frame) {
        if (y4m) {
            ASSERT_EQ(take_line(in, at_in), take_line(out, at_out)) << "FRAME line of frame " << frame;
        }
        ASSERT_LE(at_in + sizes.frame(), in.size());
        // Has to come before the comparisons, which read out for as long as the expected bytes
        // last.
        ASSERT_LE(at_out + sizes.frame(), out.size()) << "frame " << frame << " missing";
        const Bytes expected = tool_enhanced(&in[at_in], width, height, mode, strength, samples);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + static_cast<std::ptrdiff_t>(at_out)))
            << "luma of frame " << frame;
        // Runs from the end of luma to the end of the frame, so it covers both chroma planes and,
        // for "444alpha", the alpha plane.
        ASSERT_TRUE(std::equal(in.begin() + static_cast<std::ptrdiff_t>(at_in + sizes.luma),
                               in.begin() + static_cast<std::ptrdiff_t>(at_in + sizes.frame()),
                               out.begin() + static_cast<std::ptrdiff_t>(at_out + sizes.luma)))
            << "chroma of frame " << frame;
        at_in += sizes.frame();
        at_out += sizes.frame();
    }
    EXPECT_EQ(at_out, out.size()) << "extra bytes after the last frame";
}

Bytes make_y4m(const std::string& header, uint32_t width, uint32_t height, const std::string& layout,
               uint32_t frames, uint32_t seed, uint32_t bits) {
    Bytes stream = to_bytes(header + "\n");
    const std::size_t sample_bytes = bits > 8 ? 2 : 1;
    const PlaneSizes sizes = plane_sizes(width, height, layout, sample_bytes);
    for (uint32_t i = 0; i < frames; ++i) {
        const Bytes line = to_bytes(i % 2 ? "FRAME Ip XLABEL=f" + std::to_string(i) + "\n" : "FRAME\n");
        stream.insert(stream.end(), line.begin(), line.end());
        // Frame i is seeded with seed + i, so streams with close seeds share frames: frame 1 of
        // seed 3 equals frame 0 of seed 4. deep_samples counts words, hence half the frame's
        // bytes.
        const Bytes planes =
            bits > 8 ? deep_samples(sizes.frame() / 2, bits, false, seed + i) : dark_samples(sizes.frame(), seed + i);
        stream.insert(stream.end(), planes.begin(), planes.end());
    }
    return stream;
}

Bytes encode_png(const void* samples, uint32_t width, uint32_t height, uint32_t format) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    // With no buffer, libpng only reports the size needed; the second call writes the picture, and
    // the buffer is then cut to the size it reports.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, samples, 0, nullptr));
    Bytes encoded(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, encoded.data(), &size, 0, samples, 0, nullptr));
    encoded.resize(size);
    return encoded;
}

void CliTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized tests have slashes in their names, which would otherwise make nested folders.
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = std::filesystem::path(CLI_TEST_WORK_DIR) / name;
    // A failed test leaves its folder behind, and old files in it would show up in listing().
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

void CliTest::TearDown() {
    if (!HasFailure()) std::filesystem::remove_all(dir_);
}

RunResult CliTest::shell(const std::string& command) const {
    const std::string out = (dir_ / ".stdout").string(), err = (dir_ / ".stderr").string();
    // The whole command is one quoted argument of the inner bash, so the outer redirections catch
    // the output of every part of a pipeline.
    const std::string line = "cd " + quoted(dir_.string()) + " && bash -o pipefail -c " + quoted(command) + " >" +
                             quoted(out) + " 2>" + quoted(err);
    const int raw = std::system(line.c_str());
    RunResult result;
    // std::system returns a wait status, not the exit status: on Linux, exit 1 arrives as 256.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const Bytes o = read_file(out), e = read_file(err);
    result.out.assign(o.begin(), o.end());
    result.err.assign(e.begin(), e.end());
    // Removed so that listing() shows only what the test and the program made.
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
}

RunResult CliTest::zanfor(const std::string& args, const std::string& stdin_file,
                          const std::string& stdout_file) const {
    // args is left unquoted because it is shell text, split at its spaces; names with special
    // characters need arg() or quoted().
    std::string command = quoted(zanfor_program()) + " " + args;
    if (!stdin_file.empty()) command += " <" + quoted(stdin_file);
    if (!stdout_file.empty()) command += " >" + quoted(stdout_file);
    return shell(command);
}

CliTest::Started CliTest::start_zanfor(const std::vector<std::string>& args, void (*before_exec)()) const {
    int out[2], err[2];
    // Close-on-exec keeps the pipes' original descriptors out of the program; the copies dup2
    // makes as its standard streams do not inherit the flag.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
    // Everything the child needs is made before fork.
    const std::string directory = dir_.string();
    // The pointers borrow from args, which outlives the exec; execv finds the end of the list by
    // the final null.
    std::vector<const char*> argv{zanfor_program()};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // Standard output and error are already the pipes here, but the working directory is still
        // the test's own.
        if (before_exec != nullptr) before_exec();
        if (::chdir(directory.c_str()) == 0) ::execv(argv[0], const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent's write ends are closed by now, or a reader would never see the end of the
    // output. A failed fork shows as pid -1. The caller must wait for the child and close both
    // descriptors.
    return {pid, out[0], err[0]};
}

std::vector<std::string> CliTest::listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
    // directory_iterator promises no order, and tests compare the result with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace cli_test
