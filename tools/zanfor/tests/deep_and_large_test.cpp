// SPDX-License-Identifier: BSD-2-Clause
// zanfor on today's video: frames above the library's size, samples of 9 to
// 16 bits, limited range and interlaced frames, each checked through the
// tool against what the stream layer's rules promise.
#include <algorithm>
#include <cstring>
#include <sstream>

#include "cli_harness.h"
#include "rgb_luma.h"

namespace cli_test {
namespace {

// A Y4M stream of whole frames (every plane), each after "FRAME\n".
Bytes y4m_of(const std::string& header, const std::vector<Bytes>& frames) {
    Bytes stream = to_bytes(header + "\n");
    for (const Bytes& frame : frames) stream = concat(concat(stream, to_bytes("FRAME\n")), frame);
    return stream;
}

// The planes of frame i of a stream y4m_of made (or the tool wrote back).
Bytes y4m_frame(const Bytes& stream, std::size_t frame_bytes, std::size_t i) {
    const std::size_t header = static_cast<std::size_t>(std::find(stream.begin(), stream.end(), '\n') - stream.begin()) + 1;
    const std::size_t at = header + i * (6 + frame_bytes) + 6;
    if (at + frame_bytes > stream.size()) return {};
    return Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                 stream.begin() + static_cast<std::ptrdiff_t>(at + frame_bytes));
}

// The nearest-neighbour k-times enlargement of a plane of samples of
// sample_bytes bytes.
Bytes enlarged(const Bytes& plane, uint32_t width, uint32_t height, uint32_t k, std::size_t sample_bytes) {
    const std::size_t row = std::size_t{width} * k * sample_bytes;
    Bytes out(row * height * k);
    for (uint32_t y = 0; y < height * k; ++y)
        for (uint32_t x = 0; x < width * k; ++x)
            std::memcpy(&out[y * row + x * sample_bytes], &plane[((y / k) * std::size_t{width} + x / k) * sample_bytes],
                        sample_bytes);
    return out;
}

// Words of a depth from 8-bit samples: v << (bits - 8), and for high
// alignment the sample in the top bits of the word.
Bytes shifted_words(const Bytes& samples, uint32_t bits, bool high_aligned) {
    Bytes words(2 * samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const uint32_t v = (uint32_t{samples[i]} << (bits - 8)) << (high_aligned ? 16 - bits : 0);
        words[2 * i] = static_cast<uint8_t>(v);
        words[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return words;
}

// A frame of grey samples with near-black bars above and below the
// picture, so that --active-area auto has something to find.
Bytes letterboxed(uint32_t width, uint32_t height, uint32_t seed) {
    Bytes plane = dark_samples(std::size_t{width} * height, seed);
    const uint32_t bar = height / 8;
    for (uint32_t y = 0; y < height; ++y)
        if (y < bar || y >= height - bar) std::fill_n(&plane[std::size_t{y} * width], width, uint8_t{2});
    return plane;
}

Bytes mono_frames(uint32_t width, uint32_t height, uint32_t bits, uint32_t frames, uint32_t seed) {
    Bytes all;
    for (uint32_t i = 0; i < frames; ++i) {
        const Bytes plane = letterboxed(width, height, seed + i);
        all = concat(all, bits > 8 ? shifted_words(plane, bits, false) : plane);
    }
    return all;
}

std::string mono_tag(uint32_t bits) { return bits > 8 ? "Cmono" + std::to_string(bits) : "Cmono"; }

// A frame that is the k-times enlargement of a frame F within the library's
// size comes out as the k-times enlargement of F's output, at every depth,
// in both modes, with smoothing and the active area too.
struct EnlargementCase {
    const char* name;
    uint32_t width, height;  // of F
    uint32_t k;
    uint32_t bits;
    const char* options;
};

void PrintTo(const EnlargementCase& c, std::ostream* os) { *os << c.name; }

class Enlargement : public CliTest, public ::testing::WithParamInterface<EnlargementCase> {};

TEST_P(Enlargement, ComesOutAsTheEnlargedOutput) {
    const EnlargementCase& c = GetParam();
    const uint32_t frames = 3;
    const std::size_t bytes = c.bits > 8 ? 2 : 1;
    const std::size_t small_frame = std::size_t{c.width} * c.height * bytes;
    const Bytes small = mono_frames(c.width, c.height, c.bits, frames, 40);
    std::vector<Bytes> small_frames, large_frames;
    for (uint32_t i = 0; i < frames; ++i) {
        small_frames.emplace_back(small.begin() + static_cast<std::ptrdiff_t>(i * small_frame),
                                  small.begin() + static_cast<std::ptrdiff_t>((i + 1) * small_frame));
        large_frames.push_back(enlarged(small_frames.back(), c.width, c.height, c.k, bytes));
    }
    const std::string tag = mono_tag(c.bits);
    write_file(path("small.y4m"), y4m_of("YUV4MPEG2 W" + std::to_string(c.width) + " H" + std::to_string(c.height) +
                                             " " + tag, small_frames));
    write_file(path("large.y4m"), y4m_of("YUV4MPEG2 W" + std::to_string(c.width * c.k) + " H" +
                                             std::to_string(c.height * c.k) + " " + tag, large_frames));
    for (const char* mode : {"--mode 1 --strength 10", "--mode 2 --strength 3"}) {
        SCOPED_TRACE(mode);
        const std::string options = std::string(" --range full -q ") + mode + " " + c.options;
        ASSERT_EQ(zanfor("enhance small.y4m small_out.y4m" + options).status, 0);
        const RunResult run = zanfor("enhance large.y4m large_out.y4m" + options);
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes small_out = read_file(path("small_out.y4m")), large_out = read_file(path("large_out.y4m"));
        for (uint32_t i = 0; i < frames; ++i) {
            const Bytes expected = enlarged(y4m_frame(small_out, small_frame, i), c.width, c.height, c.k, bytes);
            ASSERT_EQ(y4m_frame(large_out, expected.size(), i), expected) << "frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Enlargement,
    ::testing::Values(EnlargementCase{"Uhd", 1920, 1080, 2, 8, ""},
                      EnlargementCase{"Uhd10Smoothed", 1920, 1080, 2, 10, "--smooth 5 --active-area auto"},
                      EnlargementCase{"ThreeTimes12", 1366, 768, 3, 12, "--edges library"},
                      EnlargementCase{"FourTimes16", 1920, 1088, 4, 16, "--smooth 3"}),
    [](const auto& test) { return test.param.name; });

// A b-bit frame whose samples are 8-bit values shifted left by b - 8 comes
// out as the 8-bit output shifted the same way, in both alignments; the
// chroma is carried through unchanged.
TEST_F(CliTest, ShiftedEightBitValuesComeOutShifted) {
    struct ShiftCase {
        const char* deep;   // the raw format with the same layout as yuv420p
        uint32_t bits;
        bool high_aligned;
        uint32_t width, height;
    };
    for (const ShiftCase c : {ShiftCase{"yuv420p10le", 10, false, 353, 241}, ShiftCase{"yuv420p12le", 12, false, 176, 144},
                              ShiftCase{"yuv420p16le", 16, false, 353, 241}, ShiftCase{"p010le", 10, true, 353, 241},
                              ShiftCase{"p012le", 12, true, 176, 144}, ShiftCase{"p016le", 16, true, 176, 144},
                              ShiftCase{"yuv420p10le", 10, false, 3840, 2160}}) {
        SCOPED_TRACE(std::string(c.deep) + " " + std::to_string(c.width));
        const PlaneSizes sizes = plane_sizes(c.width, c.height, "420");
        const Bytes eight = dark_samples(sizes.frame(), 17);
        write_file(path("in8.yuv"), eight);
        const Bytes deep = shifted_words(eight, c.bits, c.high_aligned);
        write_file(path("in.yuv"), deep);
        const std::string size = " --size " + std::to_string(c.width) + "x" + std::to_string(c.height);
        for (const char* mode : {"--mode 1 --strength 8", "--mode 2 --strength 10"}) {
            SCOPED_TRACE(mode);
            ASSERT_EQ(zanfor("enhance in8.yuv out8.yuv --range full -q " + std::string(mode) + size).status, 0);
            const RunResult run =
                zanfor("enhance in.yuv out.yuv --range full -q --format " + std::string(c.deep) + " " + mode + size);
            ASSERT_EQ(run.status, 0) << run.err;
            const Bytes out8 = read_file(path("out8.yuv"));
            Bytes expected = shifted_words(Bytes(out8.begin(), out8.begin() + static_cast<std::ptrdiff_t>(sizes.luma)),
                                           c.bits, c.high_aligned);
            expected.insert(expected.end(), deep.begin() + static_cast<std::ptrdiff_t>(2 * sizes.luma), deep.end());
            EXPECT_TRUE(read_file(path("out.yuv")) == expected);
        }
    }
}

// Limited range: what the header says or, untagged, limited as players take
// it; a limited clip stays within 16..235 and is not the full-range result.
TEST_F(CliTest, LimitedRangeStaysInRange) {
    const uint32_t width = 352, height = 288;
    const PlaneSizes sizes = plane_sizes(width, height, "420");
    std::vector<Bytes> frames;
    for (uint32_t i = 0; i < 3; ++i) {
        Bytes frame = dark_samples(sizes.frame(), 60 + i);
        for (std::size_t s = 0; s < sizes.luma; ++s) frame[s] = static_cast<uint8_t>(20 + frame[s] % 64);  // 20..83
        frames.push_back(frame);
    }
    const std::string header = "YUV4MPEG2 W352 H288 F25:1 C420jpeg";
    write_file(path("limited.y4m"), y4m_of(header + " XCOLORRANGE=LIMITED", frames));
    write_file(path("untagged.y4m"), y4m_of(header, frames));
    write_file(path("full.y4m"), y4m_of(header + " XCOLORRANGE=FULL", frames));
    for (const char* mode : {"--mode 1 --strength 5", "--mode 1 --strength 10", "--mode 2 --strength 5",
                             "--mode 2 --strength 10"}) {
        SCOPED_TRACE(mode);
        const uint32_t mode_number = mode[7] - '0', strength = std::string(mode).ends_with("10") ? 10 : 5;
        for (const char* run : {"limited.y4m limited_out.y4m", "untagged.y4m untagged_out.y4m",
                                "full.y4m full_out.y4m", "untagged.y4m forced_out.y4m --range full"})
            ASSERT_EQ(zanfor(std::string("enhance -q ") + run + " " + mode).status, 0) << run;
        const Bytes limited = read_file(path("limited_out.y4m")), untagged = read_file(path("untagged_out.y4m"));
        const Bytes full = read_file(path("full_out.y4m")), forced = read_file(path("forced_out.y4m"));
        Samples limited_range;
        limited_range.range = ZANFOR_RANGE_LIMITED;
        expect_enhanced_video(read_file(path("limited.y4m")), limited, true, width, height, "420", mode_number,
                              strength, limited_range);
        expect_enhanced_video(read_file(path("full.y4m")), full, true, width, height, "420", mode_number, strength);
        uint32_t outside = 0, below_full = 0;
        for (uint32_t i = 0; i < frames.size(); ++i) {
            const Bytes out = y4m_frame(limited, sizes.frame(), i), out_full = y4m_frame(full, sizes.frame(), i);
            EXPECT_TRUE(y4m_frame(forced, sizes.frame(), i) == out_full) << "--range full is not the full-range result";
            EXPECT_TRUE(y4m_frame(untagged, sizes.frame(), i) == out) << "untagged Y4M is not taken as limited";
            for (std::size_t s = 0; s < sizes.luma; ++s) {
                outside += out[s] < 16 || out[s] > 235;
                below_full += out_full[s] < 16;
            }
        }
        EXPECT_EQ(outside, 0u) << "limited-range samples left 16..235";
        if (mode_number == 2) {
            EXPECT_GT(below_full, 0u) << "the full-range result should go below 16 on this clip";
        }
    }
}

// The same picture with its fields swapped gets the same parameters when
// it says it is interlaced; read progressively, every fourth row of a
// wide frame is of one field, and the two differ.
TEST_F(CliTest, FieldSwappedPictureGetsTheSameParameters) {
    const uint32_t width = 720, height = 576;
    Bytes picture = dark_samples(std::size_t{width} * height * 3 / 2, 70);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t& v = picture[std::size_t{y} * width + x];
            v = static_cast<uint8_t>((y % 2 ? 120 : 30) + v % 16);
        }
    Bytes swapped = picture;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(&swapped[std::size_t{y} * width], &picture[std::size_t{y ^ 1} * width], width);
    for (const char* order : {"It", "Ib"}) {
        const std::string header = std::string("YUV4MPEG2 W720 H576 F25:1 ") + order + " C420jpeg";
        write_file(path("a.y4m"), y4m_of(header, {picture}));
        write_file(path("b.y4m"), y4m_of(header, {swapped}));
        const RunResult a = zanfor("inspect --range full --json --strength 10 a.y4m");
        const RunResult b = zanfor("inspect --range full --json --strength 10 b.y4m");
        ASSERT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(a.out, b.out) << order;
    }
    // Mixed: each FRAME line says.
    write_file(path("m.y4m"), concat(concat(to_bytes("YUV4MPEG2 W720 H576 Im C420jpeg\nFRAME Itii\n"), picture),
                                     concat(to_bytes("FRAME Ibii\n"), swapped)));
    const RunResult mixed = zanfor("inspect --range full --json --strength 10 m.y4m");
    ASSERT_EQ(mixed.status, 0) << mixed.err;
    // The parameters of the two frames, without their numbers and cuts.
    const auto parameters = [&](std::size_t from) {
        const auto begin = mixed.out.find(",\"dark_curve\"", from);
        return mixed.out.substr(begin, mixed.out.find(",\"area\"", begin) - begin);
    };
    EXPECT_EQ(parameters(0), parameters(mixed.out.find('\n'))) << mixed.out;
    const std::string header = "YUV4MPEG2 W720 H576 F25:1 Ip C420jpeg";
    write_file(path("a.y4m"), y4m_of(header, {picture}));
    write_file(path("b.y4m"), y4m_of(header, {swapped}));
    EXPECT_NE(zanfor("inspect --range full --json --strength 10 a.y4m").out,
              zanfor("inspect --range full --json --strength 10 b.y4m").out);
}

// 16-bit PNG, grey and RGB, as ffmpeg writes and reads them: the grey
// samples are the luma, RGB moves by its BT.601 luma; pictures are full
// range without being told.
TEST_F(CliTest, SixteenBitPictures) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const uint32_t width = 353, height = 241;
    const std::size_t count = std::size_t{width} * height;
    for (const char* pix_fmt : {"gray16", "rgb48"}) {
        SCOPED_TRACE(pix_fmt);
        const uint32_t channels = std::string(pix_fmt) == "gray16" ? 1 : 3;
        RunResult run = shell("ffmpeg -v error -nostdin -f lavfi -i testsrc=size=353x241 -frames:v 1 -vf "
                              "lutrgb=r=val*0.3:g=val*0.35:b=val*0.4 -pix_fmt " + std::string(pix_fmt) + "be -y in.png"
                              " && ffmpeg -v error -nostdin -i in.png -f rawvideo -pix_fmt " + pix_fmt + "le -y in.raw");
        ASSERT_EQ(run.status, 0) << run.err;
        run = zanfor("enhance in.png out.png --mode 2 --strength 9");
        ASSERT_EQ(run.status, 0) << run.err;
        run = shell("ffmpeg -v error -nostdin -i out.png -f rawvideo -pix_fmt " + std::string(pix_fmt) + "le -y out.raw");
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes in = read_file(path("in.raw"));
        ASSERT_EQ(in.size(), count * channels * 2);
        std::vector<uint16_t> pixels(count * channels), luma(count);
        std::memcpy(pixels.data(), in.data(), in.size());
        for (std::size_t i = 0; i < count; ++i) {
            const uint16_t* p = &pixels[i * channels];
            luma[i] = channels == 1 ? p[0] : zanfor::media::bt601_luma<uint16_t>(p[0], p[1], p[2]);
        }
        Bytes words(2 * count);
        std::memcpy(words.data(), luma.data(), words.size());
        Samples sixteen;
        sixteen.bits = 16;
        const Bytes enhanced = tool_enhanced(words.data(), width, height, 2, 9, sixteen);
        std::vector<uint16_t> new_luma(count);
        std::memcpy(new_luma.data(), enhanced.data(), enhanced.size());
        zanfor::media::apply_luma(pixels.data(), count, channels, new_luma.data());
        Bytes expected(in.size());
        std::memcpy(expected.data(), pixels.data(), expected.size());
        EXPECT_TRUE(read_file(path("out.raw")) == expected);
        EXPECT_NE(in, expected) << "the picture did not change";
    }
}

// inspect and compare take the deep and large frames too; inspect shows
// the stream layer's plan.
TEST_F(CliTest, InspectAndCompareTakeDeepLargeFrames) {
    write_file(path("in.y4m"), make_y4m("YUV4MPEG2 W3840 H2160 C420p10", 3840, 2160, "420", 1, 5, 10));
    const RunResult json = zanfor("inspect --range full --json --strength 7 in.y4m");
    ASSERT_EQ(json.status, 0) << json.err;
    const Bytes in = read_file(path("in.y4m"));
    Bytes luma = y4m_frame(in, plane_sizes(3840, 2160, "420", 2).frame(), 0);
    for (uint32_t mode = 1; mode <= 2; ++mode) {
        const ZanforStreamSettings settings{mode, 7, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE,
                                            ZANFOR_RANGE_FULL, ZANFOR_LOOKAHEAD_OFF};
        ZanforStream* stream = zanfor_stream_new(&settings);
        ZanforPlane plane = zanfor_plane_8bit(luma.data(), 2 * 3840, 3840, 2160);
        plane.bits = 10;
        ZanforFramePlan plan;
        ASSERT_EQ(zanfor_stream_plan_frame(stream, &plane, &plan), 0);
        zanfor_stream_free(stream);
        std::ostringstream applied;
        if (mode == 1)
            applied << "\"dark_curve\":{\"threshold\":" << plan.applied.threshold_or_black << ",\"gain\":" << plan.applied.gain;
        else
            applied << "\"black_stretch\":{\"black_level\":" << plan.applied.threshold_or_black
                    << ",\"gain\":" << plan.applied.gain;
        EXPECT_NE(json.out.find(applied.str()), std::string::npos) << applied.str() << "\n" << json.out;
    }
    const RunResult picture = zanfor("compare --range full in.y4m cmp.png --strength 7");
    ASSERT_EQ(picture.status, 0) << picture.err;
    EXPECT_GT(std::filesystem::file_size(path("cmp.png")), 1000u);
}

}  // namespace
}  // namespace cli_test
