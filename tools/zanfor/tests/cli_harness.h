// SPDX-License-Identifier: BSD-2-Clause
// Runs the real zanfor program on fixtures made here, and checks its
// output against the library called directly.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zanfor_stream.h"

namespace cli_test {

using Bytes = std::vector<uint8_t>;

struct RunResult {
    int status = -1;  // the exit status, or -1 when it did not exit normally
    std::string out;  // standard output, unless redirected to a file
    std::string err;
};

Bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Bytes& bytes);
void write_file(const std::filesystem::path& path, const std::string& text);
Bytes to_bytes(const std::string& text);
Bytes concat(Bytes a, const Bytes& b);
std::string quoted(const std::string& text);

// Samples with a seeded generator: mostly dark, with some bright ones.
Bytes dark_samples(std::size_t count, uint32_t seed);

// How the luma samples of a fixture are stored and read.
struct Samples {
    uint32_t bits = 8;          // above 8: little-endian 16-bit words
    bool high_aligned = false;  // P010-style words
    bool interlaced = false;
    ZanforRange range = ZANFOR_RANGE_FULL;  // as the run is told (--range full) or the input says
    std::size_t bytes() const { return bits > 8 ? 2 : 1; }
};

// The plane as the tool enhances it by default (stride = width x bytes per
// sample): the library's bytes, and with whole edges the last width mod 8
// samples of each row mapped like the rest, through the stream layer.
Bytes tool_enhanced(const uint8_t* luma, uint32_t width, uint32_t height, uint32_t mode, uint32_t strength,
                    const Samples& samples = {});

// Bytes per frame of planar video: luma, and each chroma plane.
struct PlaneSizes {
    std::size_t luma;
    std::size_t chroma;     // one of the two chroma planes, odd sizes rounded up; 0 for grey
    std::size_t alpha = 0;  // the alpha plane of "444alpha"
    std::size_t frame() const { return luma + 2 * chroma + alpha; }
};
// layout: "420", "422", "411", "444", "444alpha" or "mono"; sample_bytes 2
// for deeper samples.
PlaneSizes plane_sizes(uint32_t width, uint32_t height, const std::string& layout, std::size_t sample_bytes = 1);

// Checks that out is planar video in like in, frame after frame, whose luma
// is the tool's default enhancement of in's luma and whose chroma is in's. A Y4M
// stream (y4m = true) must also repeat the header and every FRAME line.
void expect_enhanced_video(const Bytes& in, const Bytes& out, bool y4m, uint32_t width, uint32_t height,
                           const std::string& layout, uint32_t mode, uint32_t strength, const Samples& samples = {});

// Samples of the given depth in 16-bit little-endian words (low-aligned,
// or high-aligned), mostly dark like dark_samples.
Bytes deep_samples(std::size_t count, uint32_t bits, bool high_aligned, uint32_t seed);

// A Y4M stream of the given header line (without '\n') and frame count;
// FRAME lines get parameters on odd frames. With deeper samples every plane
// holds words of that depth.
Bytes make_y4m(const std::string& header, uint32_t width, uint32_t height, const std::string& layout,
               uint32_t frames, uint32_t seed, uint32_t bits = 8);

// A PNG of samples in one of libpng's simplified formats (PNG_FORMAT_GRAY
// and so on), made by its simplified writer.
Bytes encode_png(const void* samples, uint32_t width, uint32_t height, uint32_t format);

// A fixture folder per test, removed when the test passes.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path path(const std::string& name) const { return dir_ / name; }
    std::string arg(const std::string& name) const { return quoted(path(name).string()); }
    // Runs "zanfor ARGS" in the fixture folder; stdin_file and stdout_file
    // redirect the standard streams when not empty.
    RunResult zanfor(const std::string& args, const std::string& stdin_file = "",
                     const std::string& stdout_file = "") const;
    // Runs a shell command line (bash, with pipefail) in the fixture folder.
    RunResult shell(const std::string& command) const;
    // Starts "zanfor ARGS" in the fixture folder with its standard output
    // and error on pipes whose read ends the test holds (close-on-exec);
    // before_exec runs in the child just before exec and may only make
    // async-signal-safe calls (setrlimit, signal).
    struct Started {
        pid_t pid = -1;
        int out = -1;
        int err = -1;
    };
    Started start_zanfor(const std::vector<std::string>& args, void (*before_exec)() = nullptr) const;
    // The names in the fixture folder, sorted.
    std::vector<std::string> listing() const;

    std::filesystem::path dir_;
};

const char* zanfor_program();
bool have_ffmpeg();

}  // namespace cli_test
