// SPDX-License-Identifier: BSD-2-Clause
// Frames above the library's size and depth, through the C interface: an
// enlarged frame comes out enlarged, a deepened frame deepened, a ramp as
// the interpolation says, and bits outside the sample are read and
// written as the formats require.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dark_curve.h"
#include "frames.h"
#include "plan_map.h"
#include "plan_seal.h"

namespace zanfor::stream_test {
namespace {

// A dark panning clip with letterbox bars of `bars` rows, as 8-bit frames.
std::vector<Frame> clip_of(uint32_t width, uint32_t height, uint32_t frames, uint32_t bars = 0) {
    std::vector<Frame> clip;
    for (uint32_t f = 0; f < frames; ++f) {
        Frame frame = from_plane(dark_texture(width, height, f), width, height);
        for (uint32_t y = 0; y < bars; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                frame.set(x, y, 2 + (x + y) % 3);
                frame.set(x, height - 1 - y, 2 + (x + y) % 3);
            }
        clip.push_back(frame);
    }
    return clip;
}

struct EnlargedCase {
    const char* name;
    uint32_t width, height, k;  // F and its enlargement factor
    uint32_t frames, smooth, bars;
    ZanforActiveArea area;
    std::vector<uint32_t> strengths;
};

class Enlarged : public ::testing::TestWithParam<EnlargedCase> {};

// The k-times enlargement of F is judged from F itself (its view), so it
// comes out as the k-times enlargement of F's output with whole edges, in
// both modes and at every strength; smoothing and the active area too.
TEST_P(Enlarged, ComesOutAsTheEnlargedOutput) {
    const EnlargedCase& c = GetParam();
    const std::vector<Frame> small = clip_of(c.width, c.height, c.frames, c.bars);
    std::vector<Frame> large;
    for (const Frame& f : small) large.push_back(enlarged(f, c.k));
    for (const uint32_t mode : {1u, 2u}) {
        for (const uint32_t strength : c.strengths) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " strength " + std::to_string(strength));
            const ZanforStreamSettings settings = settings_for(mode, strength, c.smooth, c.area, ZANFOR_EDGES_WHOLE);
            std::vector<ZanforFramePlan> small_plans, large_plans;
            const auto small_out = run_stream(small, settings, &small_plans);
            const auto large_out = run_stream(large, settings, &large_plans);
            for (std::size_t f = 0; f < small.size(); ++f) {
                EXPECT_EQ(large_plans[f].applied.threshold_or_black, small_plans[f].applied.threshold_or_black);
                EXPECT_EQ(large_plans[f].area_y, c.k * small_plans[f].area_y);
                EXPECT_EQ(large_plans[f].area_height, c.k * small_plans[f].area_height);
                EXPECT_EQ(large_plans[f].library_bytes, 0);
                ASSERT_TRUE(large_out[f] == enlarged(small_out[f], c.k)) << "frame " << f;
            }
        }
    }
}

const std::vector<uint32_t> kEveryStrength{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

INSTANTIATE_TEST_SUITE_P(
    Sizes, Enlarged,
    ::testing::Values(EnlargedCase{"hd_twice", 1920, 1080, 2, 1, 0, 0, ZANFOR_ACTIVE_AREA_FULL, {3, 10}},
                      EnlargedCase{"hd_four_times", 1920, 1080, 4, 1, 0, 0, ZANFOR_ACTIVE_AREA_FULL, {7}},
                      EnlargedCase{"qhd_from_720p", 1280, 720, 2, 1, 0, 0, ZANFOR_ACTIVE_AREA_FULL, {5}},
                      EnlargedCase{"ultrawide_from_1720", 1720, 720, 2, 1, 0, 0, ZANFOR_ACTIVE_AREA_FULL, {5}},
                      EnlargedCase{"three_times_odd_width", 1301, 730, 3, 1, 0, 0, ZANFOR_ACTIVE_AREA_FULL, {6}},
                      EnlargedCase{"odd_sizes_every_strength", 1001, 577, 2, 1, 0, 0, ZANFOR_ACTIVE_AREA_FULL,
                                   kEveryStrength},
                      EnlargedCase{"smoothed_with_bars", 1003, 600, 2, 12, 5, 40, ZANFOR_ACTIVE_AREA_AUTO, {10}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

struct DeepCase {
    const char* name;
    uint32_t width, height;
    uint32_t frames, smooth;
    ZanforRange range;
    ZanforEdges edges;
};

class Deepened : public ::testing::TestWithParam<DeepCase> {};

// A b-bit frame of 8-bit values shifted left by s comes out as the 8-bit
// output shifted left by s, at each depth and both alignments.
TEST_P(Deepened, ComesOutAsTheDeepenedOutput) {
    const DeepCase& c = GetParam();
    std::vector<Frame> clip = clip_of(c.width, c.height, c.frames);
    for (Frame& f : clip) f.range = c.range;
    for (const uint32_t mode : {1u, 2u}) {
        const ZanforStreamSettings settings = settings_for(mode, 8, c.smooth, ZANFOR_ACTIVE_AREA_FULL, c.edges);
        const auto out8 = run_stream(clip, settings);
        for (const uint32_t bits : {9u, 10u, 12u, 16u}) {
            for (const ZanforAlignment alignment : {ZANFOR_ALIGN_LOW, ZANFOR_ALIGN_HIGH}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " bits " + std::to_string(bits) + " alignment " +
                             std::to_string(alignment));
                std::vector<Frame> deep;
                for (const Frame& f : clip) deep.push_back(deepened(f, bits, alignment));
                const auto out = run_stream(deep, settings);
                for (std::size_t f = 0; f < clip.size(); ++f)
                    ASSERT_TRUE(out[f] == deepened(out8[f], bits, alignment)) << "frame " << f;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Deepened,
    ::testing::Values(DeepCase{"smallest", 176, 144, 1, 0, ZANFOR_RANGE_FULL, ZANFOR_EDGES_LIBRARY},
                      DeepCase{"odd_sparse_whole_edges", 353, 241, 1, 0, ZANFOR_RANGE_FULL, ZANFOR_EDGES_WHOLE},
                      DeepCase{"hd_smoothed", 1920, 1080, 4, 3, ZANFOR_RANGE_FULL, ZANFOR_EDGES_WHOLE},
                      DeepCase{"uhd", 3840, 2160, 1, 0, ZANFOR_RANGE_FULL, ZANFOR_EDGES_WHOLE},
                      DeepCase{"limited_odd_width", 357, 200, 1, 0, ZANFOR_RANGE_LIMITED, ZANFOR_EDGES_WHOLE},
                      DeepCase{"limited_large", 2001, 1200, 1, 0, ZANFOR_RANGE_LIMITED, ZANFOR_EDGES_LIBRARY}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Every b-bit value, in rows of a frame the ramp is judged from itself,
// comes out as M(v) = (m(q) << s) + r (m(q + 1) - m(q)) with m the plan's
// map, m(256) = 256; in mode 1 only in groups whose gate opens.
TEST(DeepFrames, ARampComesOutAsTheInterpolationSays) {
    for (const uint32_t bits : {9u, 10u, 12u, 16u}) {
        const uint32_t s = bits - 8, values = 1u << bits;
        Frame ramp(256, 256, bits);
        for (uint32_t i = 0; i < 256u * 256u; ++i) ramp.set(i % 256, i / 256, (i * 7) % values);
        for (const uint32_t mode : {1u, 2u}) {
            SCOPED_TRACE("bits " + std::to_string(bits) + " mode " + std::to_string(mode));
            std::vector<ZanforFramePlan> plans;
            const Frame out = run_stream({ramp}, settings_for(mode, 10, 0), &plans)[0];
            const ZanforFramePlan& plan = plans[0];
            ASSERT_GT(plan.applied.threshold_or_black, 20u);
            const auto m = [&](uint32_t q) { return q >= 256 ? 256u : uint32_t{plan.map[q]}; };
            const uint32_t t = plan.applied.threshold_or_black;
            for (uint32_t y = 0; y < 256; ++y) {
                for (uint32_t g = 0; g < 256; g += 8) {
                    bool open = mode == 2;
                    for (uint32_t x = g; x < g + 8; ++x) open |= ((ramp.at(x, y) >> s) >> 1) < (t >> 1);
                    for (uint32_t x = g; x < g + 8; ++x) {
                        const uint32_t v = ramp.at(x, y), q = v >> s, r = v - (q << s);
                        const uint32_t want = open ? (m(q) << s) + r * (m(q + 1) - m(q)) : v;
                        ASSERT_EQ(out.at(x, y), want & 0xFFFFu) << "v " << v;
                    }
                }
            }
        }
    }
}

// A high-aligned word is read from its top b bits and written with its low
// bits zero; a low-aligned word above 2^b - 1 is read as 2^b - 1.
TEST(DeepFrames, BitsOutsideTheSample) {
    const std::vector<Frame> clip = clip_of(360, 200, 1);
    for (const uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        const ZanforStreamSettings settings = settings_for(mode, 9, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE);
        const Frame clean = deepened(clip[0], 10, ZANFOR_ALIGN_HIGH);
        Frame noisy = clean;
        for (uint32_t y = 0; y < noisy.height; ++y)
            for (uint32_t x = 0; x < noisy.width; ++x) noisy.set(x, y, noisy.at(x, y) | ((x * 5 + y) & 63));
        std::vector<ZanforFramePlan> clean_plans, noisy_plans;
        const Frame clean_out = run_stream({clean}, settings, &clean_plans)[0];
        const Frame noisy_out = run_stream({noisy}, settings, &noisy_plans)[0];
        EXPECT_EQ(noisy_plans[0].raw.threshold_or_black, clean_plans[0].raw.threshold_or_black);
        for (uint32_t y = 0; y < noisy.height; ++y)
            for (uint32_t x = 0; x < noisy.width; ++x) {
                const bool written = noisy_out.at(x, y) != noisy.at(x, y);
                ASSERT_EQ(noisy_out.at(x, y), written ? clean_out.at(x, y) : noisy.at(x, y)) << x << "," << y;
            }
        if (mode == 2) {
            EXPECT_TRUE(noisy_out == clean_out) << "mode 2 writes every sample";
        }

        // 10-bit low-aligned: words above 1023 read as 1023, on rows the
        // grid reads, and in groups with dark samples.
        Frame low = deepened(clip[0], 10, ZANFOR_ALIGN_LOW);
        Frame over = low;
        for (uint32_t y = 0; y < over.height; y += 4)
            for (uint32_t x = 0; x < over.width; x += 3) {
                low.set(x, y, 1023);
                over.set(x, y, 1024 + (x * 50 + y) % 64000);
            }
        std::vector<ZanforFramePlan> low_plans, over_plans;
        const Frame low_out = run_stream({low}, settings, &low_plans)[0];
        const Frame over_out = run_stream({over}, settings, &over_plans)[0];
        EXPECT_EQ(over_plans[0].raw.threshold_or_black, low_plans[0].raw.threshold_or_black);
        EXPECT_EQ(over_plans[0].raw.gain, low_plans[0].raw.gain);
        uint32_t written_over = 0;
        for (uint32_t y = 0; y < over.height; ++y)
            for (uint32_t x = 0; x < over.width; ++x) {
                // Mode 1 writes a group or leaves it.
                const uint32_t o = over_out.at(x, y);
                if (mode == 2 || o != over.at(x, y)) {
                    ASSERT_EQ(o, low_out.at(x, y)) << x << "," << y;
                }
                written_over += o != over.at(x, y) && over.at(x, y) > 1023 ? 1 : 0;
            }
        EXPECT_GT(written_over, 0u);
    }
}

// Mode 1's gate is the library's on the judged view: a group of 8 view
// samples opens when one has q / 2 < t / 2, and a deep or enlarged frame's
// samples follow the group their view sample is in. Groups all at t - 1
// with t odd stay shut although the map moves t - 1.
TEST(DeepFrames, ModeOnesGateFollowsTheJudgedView) {
    constexpr uint32_t kW = 1291, kH = 150, kT = 61;
    Frame frame(kW, kH);
    for (uint32_t r = 0; r < kH; ++r)
        for (uint32_t x = 0; x < kW; ++x) frame.set(x, r, r % 3 == 0 && x % 8 == r % 8 ? kT - 3 : kT - 1);
    // The plan a darker frame's smoothed parameters could give, sealed as
    // the stream seals it.
    const auto with_gate_fixture = [&](Frame in) {
        const ZanforStreamSettings settings = settings_for(1, 10, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE);
        ZanforFramePlan plan = first_plan(in, settings);
        plan.applied = ZanforModeParams{kT, 2000};
        const zanfor::stream::ByteMap map = zanfor::stream::plan_map(plan);
        std::memcpy(plan.map, map.data(), sizeof plan.map);
        zanfor::stream::seal_plan(plan);
        ZanforPlane plane = in.plane();
        EXPECT_EQ(zanfor_stream_apply_frame(&plan, &plane), 0);
        return in;
    };
    const Frame out8 = with_gate_fixture(frame);
    ASSERT_NE(out8.at(1, 0), kT - 1) << "the fixture must make the gate matter";
    ASSERT_EQ(out8.at(1, 1), kT - 1) << "a group all at t - 1 stays shut";
    for (const uint32_t bits : {10u, 16u}) {
        SCOPED_TRACE(bits);
        EXPECT_TRUE(with_gate_fixture(deepened(frame, bits, ZANFOR_ALIGN_LOW)) ==
                    deepened(out8, bits, ZANFOR_ALIGN_LOW));
        // Samples a little above q << s move the group's threshold nowhere.
        Frame noisy = deepened(frame, bits, ZANFOR_ALIGN_LOW);
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) noisy.set(x, y, noisy.at(x, y) + (x + y) % (1u << (bits - 8)));
        const Frame noisy_out = with_gate_fixture(noisy);
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
                ASSERT_EQ(noisy_out.at(x, y) == noisy.at(x, y), out8.at(x, y) == frame.at(x, y)) << x << "," << y;
    }
    // Enlarged past the library's largest: 2582 x 300 and 3873 x 450 are
    // judged at k = 2 and 3.
    for (const uint32_t k : {2u, 3u}) EXPECT_TRUE(with_gate_fixture(enlarged(frame, k)) == enlarged(out8, k)) << k;
}

// A large frame is judged from every k-th sample of every k-th row from
// (0, 0) and nothing else: whatever the other samples hold, the
// parameters are those of the view, and so is mode 1's gate.
TEST(LargeFrames, JudgedFromEveryKthSampleFromTheOrigin) {
    const std::vector<Frame> small = clip_of(1300, 730, 1);
    for (const uint32_t k : {2u, 3u}) {
        Frame large = enlarged(small[0], k);
        for (uint32_t y = 0; y < large.height; ++y)
            for (uint32_t x = 0; x < large.width; ++x)
                if (x % k != 0 || y % k != 0) large.set(x, y, (x * 7 + y * 3) % 2 == 0 ? 255 : 0);
        for (const uint32_t mode : {1u, 2u}) {
            SCOPED_TRACE("k " + std::to_string(k) + " mode " + std::to_string(mode));
            const ZanforStreamSettings settings = settings_for(mode, 10, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE);
            std::vector<ZanforFramePlan> small_plans, large_plans;
            const Frame small_out = run_stream(small, settings, &small_plans)[0];
            const Frame large_out = run_stream({large}, settings, &large_plans)[0];
            EXPECT_EQ(large_plans[0].raw.threshold_or_black, small_plans[0].raw.threshold_or_black);
            EXPECT_EQ(large_plans[0].raw.gain, small_plans[0].raw.gain);
            for (uint32_t y = 0; y < small[0].height; ++y)
                for (uint32_t x = 0; x < small[0].width; ++x)
                    ASSERT_EQ(large_out.at(k * x, k * y), small_out.at(x, y)) << x << "," << y;
        }
    }
}

// The stream takes frames up to 8192 x 4352 whose judged view the library
// takes, and depths 8 to 16; it refuses the rest and short strides.
TEST(DeepFrames, SizesAndDepthsTakenAndRefused) {
    const struct {
        uint32_t width, height, bits;
        bool taken;
    } cases[] = {{8192, 4352, 16, true}, {3840, 2160, 10, true}, {1921, 1089, 8, true}, {8193, 4352, 8, false},
                 {8192, 4353, 8, false}, {3840, 200, 8, false},  {200, 2200, 8, false}, {1920, 1088, 7, false},
                 {1920, 1088, 17, false}, {176, 144, 9, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " bits " + std::to_string(c.bits));
        EXPECT_EQ(zanfor_stream_size_accepted(c.width, c.height), c.bits >= 8 && c.bits <= 16 ? c.taken : 1);
        Frame frame(c.width, c.height, c.bits < 8 || c.bits > 16 ? 8 : c.bits);
        frame.bits = c.bits;
        const ZanforStreamSettings settings = settings_for(2, 5, 0);
        ZanforStream* stream = zanfor_stream_new(&settings);
        ZanforPlane plane = frame.plane();
        EXPECT_EQ(zanfor_stream_push(stream, &plane), c.taken ? 0 : 1);
        zanfor_stream_free(stream);
    }
    // Words are read as words: a short stride, an odd stride or an odd base
    // is refused; the same plane at an even base and stride is taken.
    Frame deep(400, 200, 10, 2);
    ZanforPlane short_stride = deep.plane(), odd_stride = deep.plane(), odd_base = deep.plane();
    short_stride.stride = 799;
    odd_stride.stride = 801;
    odd_base.base = deep.bytes.data() + 1;
    const ZanforStreamSettings settings = settings_for(2, 5, 0);
    ZanforStream* stream = zanfor_stream_new(&settings);
    for (const ZanforPlane* refused : {&short_stride, &odd_stride, &odd_base}) {
        EXPECT_EQ(zanfor_stream_push(stream, refused), 1);
        ZanforFramePlan plan;
        EXPECT_EQ(zanfor_stream_plan_frame(stream, refused, &plan), 1);
    }
    ZanforPlane taken = deep.plane();
    ZanforFramePlan plan;
    ASSERT_EQ(zanfor_stream_plan_frame(stream, &taken, &plan), 0);
    EXPECT_EQ(zanfor_stream_apply_frame(&plan, &odd_base), 1);
    EXPECT_EQ(zanfor_stream_apply_frame(&plan, &taken), 0);
    zanfor_stream_free(stream);
}

}  // namespace
}  // namespace zanfor::stream_test

namespace zanfor::stream_test {
namespace {

// A frame judged from a view of every second sample whose width is odd:
// the view's last column stands for one frame column, not two, so the last
// group of 8 view samples ends one column before 16 frame columns would.
// Nothing past the row may be written: not the pads, not the byte after the
// plane (found by fuzz_stream, on 2911 x 669 with library edges).
TEST(LargeFrames, AnOddWidthWritesNothingPastItsRows) {
    constexpr uint32_t kWidth = 2911, kHeight = 669, kStride = kWidth + 2;
    const std::size_t extent = std::size_t{kHeight - 1} * kStride + kWidth;
    for (const uint32_t mode : {1u, 2u}) {
        for (const ZanforEdges edges : {ZANFOR_EDGES_LIBRARY, ZANFOR_EDGES_WHOLE}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", edges " + std::to_string(edges));
            std::vector<uint8_t> buffer(extent + 16, 0xA5);
            const std::vector<uint8_t> texture = dark_texture(kWidth, kHeight, 3);
            for (uint32_t y = 0; y < kHeight; ++y)
                std::copy_n(texture.begin() + static_cast<std::ptrdiff_t>(y) * kWidth, kWidth, buffer.begin() + static_cast<std::ptrdiff_t>(y) * kStride);
            ZanforStreamSettings settings;
            zanfor_stream_default_settings(&settings);
            settings.mode = mode;
            settings.strength = 10;
            settings.edges = edges;
            ZanforStream* stream = zanfor_stream_new(&settings);
            ASSERT_EQ(zanfor_stream_process(stream, buffer.data(), kStride, kWidth, kHeight, nullptr), 0);
            zanfor_stream_free(stream);
            for (uint32_t y = 0; y + 1 < kHeight; ++y)
                for (uint32_t x = kWidth; x < kStride; ++x)
                    ASSERT_EQ(buffer[std::size_t{y} * kStride + x], 0xA5) << "pad of row " << y;
            for (std::size_t i = extent; i < buffer.size(); ++i)
                ASSERT_EQ(buffer[i], 0xA5) << "byte " << i - extent << " after the plane";
        }
    }
}

}  // namespace
}  // namespace zanfor::stream_test
