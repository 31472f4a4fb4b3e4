// SPDX-License-Identifier: BSD-2-Clause
// Limited-range frames stay in range and are judged as their full-range
// equivalents; interlaced frames are judged from both fields alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "frames.h"

namespace zanfor::stream_test {
namespace {

constexpr uint8_t full_of(uint32_t v) {
    if (v <= 16) return 0;
    if (v >= 235) return 255;
    return static_cast<uint8_t>((85 * (v - 16) + 36) / 73);
}

// Luma 20..83 with a few samples outside 16..235, as in delivered video.
Frame limited_clip_frame(uint32_t width, uint32_t height, uint32_t f) {
    Frame frame = from_plane(dark_texture(width, height, f), width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t v = frame.at(x, y);
            frame.set(x, y, (x * 31 + y * 17) % 997 == 0 ? (x % 2 == 0 ? 4 : 250) : 20 + (v - 18) * 63 / 150);
        }
    frame.range = ZANFOR_RANGE_LIMITED;
    return frame;
}

// Samples inside 16..235 stay inside, those outside stay as they are, and
// the output is the full-range output of the full-range equivalent mapped
// back (the same parameters, the same groups); both modes, strengths 5 and
// 10, with the range from the frame or the settings.
TEST(LimitedRange, StaysInRangeAndMatchesTheFullRangeResult) {
    for (const uint32_t width : {357u, 1920u}) {
        const Frame frame = limited_clip_frame(width, 200, 0);
        Frame equivalent = frame;
        equivalent.range = ZANFOR_RANGE_FULL;
        for (uint32_t y = 0; y < frame.height; ++y)
            for (uint32_t x = 0; x < width; ++x) equivalent.set(x, y, full_of(frame.at(x, y)));
        for (const uint32_t mode : {1u, 2u}) {
            for (const uint32_t strength : {5u, 10u}) {
                for (const bool from_settings : {false, true}) {
                    SCOPED_TRACE("width " + std::to_string(width) + " mode " + std::to_string(mode) + " strength " +
                                 std::to_string(strength) + (from_settings ? " settings" : " frame"));
                    ZanforStreamSettings settings =
                        settings_for(mode, strength, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE);
                    Frame in = frame;
                    if (from_settings) {
                        settings.range = ZANFOR_RANGE_LIMITED;
                        in.range = ZANFOR_RANGE_FULL;
                    }
                    std::vector<ZanforFramePlan> plans, full_plans;
                    const Frame out = run_stream({in}, settings, &plans)[0];
                    const Frame full_out = run_stream({equivalent}, settings_for(mode, strength, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE), &full_plans)[0];
                    EXPECT_EQ(plans[0].range, ZANFOR_RANGE_LIMITED);
                    EXPECT_EQ(plans[0].raw.threshold_or_black, full_plans[0].raw.threshold_or_black);
                    uint32_t below = 0;
                    for (uint32_t y = 0; y < frame.height; ++y)
                        for (uint32_t x = 0; x < width; ++x) {
                            const uint32_t v = frame.at(x, y), o = out.at(x, y);
                            if (v < 16 || v > 235) {
                                ASSERT_EQ(o, v);
                                continue;
                            }
                            ASSERT_GE(o, 16u);
                            ASSERT_LE(o, 235u);
                            ASSERT_EQ(o, 16 + (73 * full_out.at(x, y) + 42) / 85) << x << "," << y;
                            below += full_out.at(x, y) < full_of(v) ? 1 : 0;
                        }
                    EXPECT_GT(below, 0u) << "the fixture must darken something";
                }
            }
        }
    }
}

// Full range keeps the library's bytes; auto in the settings takes the
// frame's own range.
TEST(LimitedRange, FullRangeKeepsTheLibrarysBytes) {
    const Frame frame = limited_clip_frame(360, 200, 0);
    Frame full = frame;
    full.range = ZANFOR_RANGE_FULL;
    for (const uint32_t mode : {1u, 2u}) {
        const Frame out = run_stream({full}, settings_for(mode, 10, 0))[0];
        const Plane library = library_output(full.bytes, 360, 360, 200, mode, 10);
        EXPECT_EQ(out.bytes, library);
        ZanforStreamSettings forced = settings_for(mode, 10, 0);
        forced.range = ZANFOR_RANGE_FULL;
        EXPECT_EQ(run_stream({frame}, forced)[0].bytes, library) << "the settings' range wins over the frame's";
    }
}

// Rows of two fields of a picture, and the same with the fields swapped.
Frame fields(uint32_t width, uint32_t height, uint32_t bits, bool swapped) {
    const Frame a = from_plane(dark_texture(width, height, 0, 0), width, height);
    const Frame b = from_plane(dark_texture(width, height, 0, 2), width, height);
    Frame f8(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) f8.set(x, y, ((y % 2 == 1) != swapped ? b : a).at(x, y ^ 0u));
    f8.interlaced = 1;
    return bits == 8 ? f8 : deepened(f8, bits, ZANFOR_ALIGN_LOW);
}

// A picture and the same picture with its fields swapped get the same
// parameters, at every size class and depth, in both modes.
TEST(Interlaced, FieldsSwappedGiveTheSameParameters) {
    const struct {
        uint32_t width, height, bits;
    } sizes[] = {{720, 576, 8}, {720, 486, 8}, {352, 288, 8}, {1920, 1080, 10}, {3840, 2160, 8}, {1441, 1087, 16}};
    for (const auto& size : sizes) {
        for (const uint32_t mode : {1u, 2u}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " mode " +
                         std::to_string(mode));
            std::vector<ZanforFramePlan> plans, swapped_plans;
            run_stream({fields(size.width, size.height, size.bits, false)}, settings_for(mode, 10, 0), &plans);
            run_stream({fields(size.width, size.height, size.bits, true)}, settings_for(mode, 10, 0), &swapped_plans);
            EXPECT_EQ(plans[0].raw.threshold_or_black, swapped_plans[0].raw.threshold_or_black);
            EXPECT_EQ(plans[0].raw.gain, swapped_plans[0].raw.gain);
            EXPECT_EQ(std::memcmp(plans[0].map, swapped_plans[0].map, 256), 0);
        }
    }
}

// Even rows 30 and odd rows 120 are judged as the picture both fields
// make, a flat 75, not as either field; as progressive they are the
// library's frame.
TEST(Interlaced, JudgedFromBothFieldsAlike) {
    Frame striped(720, 576);
    for (uint32_t y = 0; y < 576; ++y)
        for (uint32_t x = 0; x < 720; ++x) striped.set(x, y, y % 2 == 0 ? 30 : 120);
    Frame flat(720, 576);
    std::fill(flat.bytes.begin(), flat.bytes.end(), uint8_t{75});
    for (const uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        std::vector<ZanforFramePlan> striped_plans, flat_plans, progressive_plans;
        Frame interlaced = striped;
        interlaced.interlaced = 1;
        run_stream({interlaced}, settings_for(mode, 10, 0), &striped_plans);
        run_stream({flat}, settings_for(mode, 10, 0), &flat_plans);
        const Frame progressive = run_stream({striped}, settings_for(mode, 10, 0), &progressive_plans)[0];
        EXPECT_EQ(striped_plans[0].raw.threshold_or_black, flat_plans[0].raw.threshold_or_black);
        EXPECT_EQ(striped_plans[0].raw.gain, flat_plans[0].raw.gain);
        EXPECT_EQ(progressive.bytes, library_output(striped.bytes, 720, 720, 576, mode, 10));
        EXPECT_EQ(progressive_plans[0].library_bytes, 1);
        EXPECT_EQ(striped_plans[0].library_bytes, 0);
    }
}

}  // namespace
}  // namespace zanfor::stream_test
