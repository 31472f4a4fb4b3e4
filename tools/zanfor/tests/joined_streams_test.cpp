// SPDX-License-Identifier: BSD-2-Clause
// Y4M streams joined with cat: a stream header after a frame starts a new
// stream, of another size or layout if it says so, and a new scene. The
// joined run gives the bytes of the runs on each stream, joined.
#include <algorithm>

#include "cli_harness.h"
#include "zanfor_container.h"

namespace cli_test {
namespace {

Bytes joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class JoinedStreams : public CliTest {
protected:
    // The output of "zanfor COMMAND" on each stream alone, and joined.
    void expect_runs_join(const std::string& command, const Bytes& a, const Bytes& b) const {
        write_file(path("a.y4m"), a);
        write_file(path("b.y4m"), b);
        write_file(path("ab.y4m"), joined(a, b));
        const bool to_file = command.starts_with("enhance");
        std::string outputs[3];
        int index = 0;
        for (const std::string input : {"a.y4m", "b.y4m", "ab.y4m"}) {
            const RunResult run = zanfor(command + " -q " + input + (to_file ? " out.y4m" : ""));
            ASSERT_EQ(run.status, 0) << input << ": " << run.err;
            if (to_file) {
                const Bytes out = read_file(path("out.y4m"));
                outputs[index++].assign(out.begin(), out.end());
            } else {
                // Frames are numbered through the joined input, from 0 in each alone.
                std::string text = run.out;
                for (std::size_t at = text.find("{\"frame\":"); at != std::string::npos; at = text.find("{\"frame\":", at + 1))
                    text.erase(at + 1, text.find(',', at) - at);
                outputs[index++] = text;
            }
        }
        EXPECT_EQ(outputs[2], outputs[0] + outputs[1]);
    }
};

TEST_F(JoinedStreams, ANewHeaderStartsAStreamOfItsOwnSize) {
    const Bytes a = make_y4m("YUV4MPEG2 W176 H144 F25:1 C420jpeg", 176, 144, "420", 4, 1);
    const Bytes b = make_y4m("YUV4MPEG2 W201 H150 F25:1 C422", 201, 150, "422", 3, 9);
    expect_runs_join("enhance", a, b);
    expect_runs_join("enhance --smooth 5 --threads 3", a, b);
}

// Two streams of one size: the second starts a new scene, so smoothing
// does not carry the first stream's parameters into it.
// A steady picture, a little brighter by the frame: no scene cuts of its own.
Bytes steady_y4m(uint32_t frames, int lift) {
    Bytes stream = to_bytes("YUV4MPEG2 W176 H144 F25:1 C420jpeg\n");
    const Bytes picture = dark_samples(176 * 144 * 3 / 2, 5);
    for (uint32_t frame = 0; frame < frames; ++frame) {
        Bytes planes = picture;
        for (uint8_t& sample : planes) sample = static_cast<uint8_t>(std::min(255, sample + lift + int(frame)));
        stream = joined(joined(stream, to_bytes("FRAME\n")), planes);
    }
    return stream;
}

// Two streams of one size: the second starts a new scene, so smoothing
// does not carry the first stream's parameters into it.
TEST_F(JoinedStreams, ANewHeaderOfTheSameSizeStartsANewScene) {
    const Bytes a = steady_y4m(6, 0), b = steady_y4m(6, 4);
    expect_runs_join("enhance --smooth 9 --threads 1", a, b);
    expect_runs_join("enhance --smooth 9 --threads 4", a, b);
    expect_runs_join("inspect --json --smooth 9", a, b);
    // Only the first frame of each stream starts a scene.
    const RunResult run = zanfor("inspect -q ab.y4m --json --smooth 9");
    std::size_t cuts = 0;
    for (std::size_t at = run.out.find("\"scene_cut\":true"); at != std::string::npos;
         at = run.out.find("\"scene_cut\":true", at + 1))
        ++cuts;
    EXPECT_EQ(cuts, 2u) << run.out;
}

TEST_F(JoinedStreams, RefusalsNameTheHeader) {
    const Bytes a = make_y4m("YUV4MPEG2 W176 H144 F25:1 C420jpeg", 176, 144, "420", 2, 1);
    write_file(path("bad.y4m"), joined(a, to_bytes("YUV4MPEG2 W176 C420\n")));
    write_file(path("empty.y4m"), joined(a, to_bytes("YUV4MPEG2 W176 H144 C420\n")));
    struct Case {
        std::string input, message;
    };
    for (const Case& c : {Case{"bad.y4m", "bad.y4m: frame 2: new stream header: bad Y4M header: no height (H)"},
                          Case{"empty.y4m", "empty.y4m: frame 2: a new stream header with no frame after it"}}) {
        const RunResult run = zanfor("enhance -q " + c.input + " out.y4m");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Into a container, whose one video stream keeps one size.
    if (zanfor::media::container::available()) {
        write_file(path("ab.y4m"), joined(a, make_y4m("YUV4MPEG2 W200 H150 F25:1 C420jpeg", 200, 150, "420", 2, 3)));
        const RunResult run = zanfor("enhance -q ab.y4m out.mkv --codec ffv1");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("ab.y4m: frame 2: a new Y4M stream header (YUV4MPEG2 W200 H150 F25:1 C420jpeg): "
                               "joined streams cannot be written into one encoded video stream"),
                  std::string::npos)
            << run.err;
    }
    std::vector<std::string> fixtures{"bad.y4m", "empty.y4m"};
    if (zanfor::media::container::available()) fixtures.insert(fixtures.begin(), "ab.y4m");
    EXPECT_EQ(listing(), fixtures);
}

}  // namespace
}  // namespace cli_test
