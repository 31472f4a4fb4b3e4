// SPDX-License-Identifier: BSD-2-Clause
// Every path of the frame passes against the portable one, byte for byte:
// odd counts, every decimation, misaligned bases, rows that end at a page
// the process may not touch, random maps and codings; then whole plans
// applied through each path. A path this CPU cannot run is skipped and
// named as not run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame_apply.h"
#include "frame_passes.h"
#include "plan_map.h"
#include "stream_limits.h"
#include "frames.h"
#include "kernel_table.h"
#include "support/guard_page_plane.h"

namespace zanfor::stream_test {
namespace {

using testing_support::GuardedEnd;
using testing_support::GuardPageRegion;
using zanfor::stream::FramePasses;
using zanfor::stream::WordCoding;
using zanfor::stream::WordMap;

// The choice between paths, from literal feature sets.
TEST(FramePassDispatch, ChoosesTheLastPathTheFeaturesRun) {
    EXPECT_STREQ(zanfor::stream::frame_passes_for(0).name, "c");
    const auto names = [](uint32_t features) { return std::string(zanfor::stream::frame_passes_for(features).name); };
    bool x86 = false, avx512 = false, neon = false;
    for (const auto& path : zanfor::stream::compiled_frame_pass_paths()) {
        const std::string name = path.passes->name;
        x86 |= name == "sse2";
        avx512 |= name == "avx512";
        neon |= name == "neon";
    }
    if (x86) {
        EXPECT_EQ(names(kCpuSse2), "sse2");
        EXPECT_EQ(names(kCpuSse2 | kCpuAvx2), "avx2");
        EXPECT_EQ(names(kCpuSse2 | kCpuAvx2 | kCpuAvx512), "avx2") << "AVX-512 without VBMI";
    }
    if (avx512) {
        EXPECT_EQ(names(kCpuSse2 | kCpuAvx2 | kCpuAvx512 | kCpuAvx512Vbmi), "avx512");
    }
    if (neon) {
        EXPECT_EQ(names(kCpuNeon), "neon");
    }
    EXPECT_EQ(std::string(zanfor::stream::active_frame_passes().name), names(detect_cpu_features()));
}

class FramePassPaths : public ::testing::TestWithParam<std::size_t> {
protected:
    const FramePasses& passes() const { return *zanfor::stream::compiled_frame_pass_paths()[GetParam()].passes; }
    void SetUp() override {
        const auto& path = zanfor::stream::compiled_frame_pass_paths()[GetParam()];
        if ((path.required & detect_cpu_features()) != path.required)
            GTEST_SKIP() << path.passes->name << ": not run, this CPU lacks its instruction sets";
    }
};

// One seed per run, printed; ZANFOR_TEST_SEED replays a run.
uint32_t run_seed() {
    static const uint32_t seed = [] {
        const char* given = std::getenv("ZANFOR_TEST_SEED");
        const uint32_t s = given != nullptr ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
        std::printf("frame passes: ZANFOR_TEST_SEED=%u\n", s);
        return s;
    }();
    return seed;
}

const FramePasses& scalar() { return zanfor::stream::scalar_frame_passes(); }

constexpr uint32_t kCounts[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 95, 127, 128, 129, 255, 1001, 1920};

// A region against a guard page: samples [0, extent) of `bytes_each`
// bytes, flush against the guarded end.
template <typename Sample>
Sample* place(GuardPageRegion& region, std::size_t samples, GuardedEnd end) {
    return reinterpret_cast<Sample*>(region.place(samples * sizeof(Sample), end));
}

// The index of the first sample that differs, or count.
template <typename Sample>
std::size_t first_difference(const Sample* want, const Sample* got, std::size_t count) {
    std::size_t i = 0;
    while (i < count && want[i] == got[i]) ++i;
    return i;
}

std::vector<uint8_t> random_map(std::mt19937& rng, int kind) {
    std::vector<uint8_t> map(256);
    for (unsigned q = 0; q < 256; ++q) map[q] = kind == 0 ? static_cast<uint8_t>(q) : static_cast<uint8_t>(rng());
    if (kind == 2) {
        const zanfor::stream::ByteMap limited = zanfor::stream::judged_values(ZANFOR_RANGE_LIMITED);
        map.assign(limited.begin(), limited.end());
    }
    return map;
}

WordCoding random_coding(std::mt19937& rng) {
    const uint32_t bits = 9 + rng() % 8;
    return zanfor::stream::word_coding(bits, rng() % 2 == 0 ? ZANFOR_ALIGN_LOW : ZANFOR_ALIGN_HIGH);
}

TEST_P(FramePassPaths, ViewsAndAveragesMatchTheScalarPasses) {
    std::mt19937 rng(run_seed());
    GuardPageRegion region(5 * 1920 * 2 + 64);
    ASSERT_TRUE(region.valid());
    std::vector<uint8_t> want(1920), got(1920);
    for (const uint32_t count : kCounts) {
        for (uint32_t step = 1; step <= 5; ++step) {
            for (const GuardedEnd end : {GuardedEnd::kLeading, GuardedEnd::kTrailing}) {
                SCOPED_TRACE("count " + std::to_string(count) + " step " + std::to_string(step) +
                             (end == GuardedEnd::kLeading ? " leading" : " trailing"));
                const std::size_t extent = count == 0 ? 0 : std::size_t{count - 1} * step + 1;
                const std::vector<uint8_t> map = random_map(rng, static_cast<int>(rng() % 3));
                uint8_t* bytes = place<uint8_t>(region, extent, end);
                for (std::size_t i = 0; i < extent; ++i) bytes[i] = static_cast<uint8_t>(rng());
                scalar().view_bytes(bytes, step, count, map.data(), want.data());
                passes().view_bytes(bytes, step, count, map.data(), got.data());
                ASSERT_EQ(0, std::memcmp(want.data(), got.data(), count)) << "view_bytes";

                const WordCoding coding = random_coding(rng);
                uint16_t* words = place<uint16_t>(region, extent, end);
                for (std::size_t i = 0; i < extent; ++i) words[i] = static_cast<uint16_t>(rng());
                scalar().view_words(words, step, count, coding, map.data(), want.data());
                passes().view_words(words, step, count, coding, map.data(), got.data());
                ASSERT_EQ(0, std::memcmp(want.data(), got.data(), count)) << "view_words bits " << coding.shift + 8;
            }
        }
        // Averages of two rows, one of them against the guard, written in place.
        std::vector<uint8_t> a(count + 1), b(count + 1);
        for (auto& v : a) v = static_cast<uint8_t>(rng());
        for (auto& v : b) v = static_cast<uint8_t>(rng());
        uint8_t* guarded = place<uint8_t>(region, count, GuardedEnd::kTrailing);
        std::memcpy(guarded, b.data() + 1, count);
        scalar().average_bytes(a.data() + 1, guarded, count, want.data());
        passes().average_bytes(a.data() + 1, guarded, count, guarded);
        ASSERT_EQ(0, std::memcmp(want.data(), guarded, count)) << "average_bytes " << count;
        ASSERT_TRUE(region.slack_intact());
    }
}

TEST_P(FramePassPaths, GateMasksMatchTheScalarPasses) {
    std::mt19937 rng(run_seed() + 1);
    GuardPageRegion region(5 * 1920 * 2 + 64);
    ASSERT_TRUE(region.valid());
    std::vector<uint8_t> want(5 * 1920 + 8), got(5 * 1920 + 8);
    for (const uint32_t count : kCounts) {
        for (uint32_t step = 1; step <= 5; ++step) {
            for (const GuardedEnd end : {GuardedEnd::kLeading, GuardedEnd::kTrailing}) {
                SCOPED_TRACE("count " + std::to_string(count) + " step " + std::to_string(step));
                const std::size_t extent = count == 0 ? 0 : std::size_t{count - 1} * step + 1;
                const std::size_t columns = std::size_t{count} * step;
                // Samples near the threshold, so that groups open and stay shut.
                const auto below = static_cast<uint32_t>(rng() % 257);
                uint8_t* bytes = place<uint8_t>(region, extent, end);
                for (std::size_t i = 0; i < extent; ++i)
                    bytes[i] = static_cast<uint8_t>(rng() % 8 == 0 ? rng() : below + rng() % 4);
                const bool want_any = scalar().gate_mask_bytes(bytes, step, count, below, want.data());
                const bool got_any = passes().gate_mask_bytes(bytes, step, count, below, got.data());
                ASSERT_EQ(want_any, got_any);
                ASSERT_EQ(0, std::memcmp(want.data(), got.data(), columns)) << "gate_mask_bytes below " << below;

                const auto word_below = static_cast<uint32_t>(rng() % 65536);
                uint16_t* words = place<uint16_t>(region, extent, end);
                for (std::size_t i = 0; i < extent; ++i)
                    words[i] = static_cast<uint16_t>(rng() % 8 == 0 ? rng() : word_below + rng() % 4);
                const bool want_words = scalar().gate_mask_words(words, step, count, word_below, want.data());
                const bool got_words = passes().gate_mask_words(words, step, count, word_below, got.data());
                ASSERT_EQ(want_words, got_words);
                ASSERT_EQ(0, std::memcmp(want.data(), got.data(), columns)) << "gate_mask_words below " << word_below;
            }
        }
    }
}

// A plan's applied parameters as a stream could make them: mode 1 with a
// threshold up to 230 and a gain either side of zero, mode 2 with a black
// level of 19 to 90 and its gain.
ZanforFramePlan library_plan(std::mt19937& rng, uint32_t mode) {
    ZanforFramePlan plan{};
    plan.mode = mode;
    plan.strength = static_cast<uint32_t>(1 + rng() % 10);
    plan.range = ZANFOR_RANGE_FULL;
    if (plan.mode == 1) {
        plan.applied = ZanforModeParams{static_cast<uint32_t>(1 + rng() % 230), static_cast<int32_t>(rng() % 6000) - 1000};
    } else {
        const auto level = static_cast<uint32_t>(19 + rng() % 72);
        plan.applied = ZanforModeParams{level, static_cast<int32_t>(32640 / (255 - level))};
    }
    return plan;
}

// A byte map as a pass is given one: the library's map of a plan's mode,
// marked as its own (which some paths compute instead of looking up), or a
// table. Built where it is used: the mapping points into it.
struct ByteMapCase {
    ZanforFramePlan plan = {};
    zanfor::stream::ByteMap library = {};
    std::vector<uint8_t> table;
    bool as_library = false;

    explicit ByteMapCase(std::mt19937& rng)
        : plan(library_plan(rng, static_cast<uint32_t>(1 + rng() % 2))),
          library(zanfor::stream::plan_map(plan)),
          table(random_map(rng, 1)),
          as_library(rng() % 2 == 0) {}

    zanfor::stream::ByteMapping mapping() const {
        return {as_library ? library.data() : table.data(), as_library ? plan.mode : 0,
                static_cast<uint8_t>(plan.applied.threshold_or_black), plan.applied.gain};
    }
};

// Knots for the interpolating write, case n of a cycle through every kind,
// depth 9..16 and alignment: the identity, random bytes (rises too steep
// for a byte), a plan's map at either range as a table, a walk whose rises
// reach -128 and 127 (all fit a byte, as some paths need), or the
// library's map of mode 1 or 2 marked as its own (full range), which some
// paths compute instead of looking up.
WordMap word_map_case(std::mt19937& rng, uint32_t n) {
    const uint32_t kind = n % 6, bits = 9 + n / 6 % 8;
    const ZanforAlignment alignment = n / 48 % 2 == 0 ? ZANFOR_ALIGN_LOW : ZANFOR_ALIGN_HIGH;
    const uint32_t library_mode = kind >= 4 ? kind - 3 : 0;
    const ZanforRange range = library_mode == 0 && rng() % 2 == 0 ? ZANFOR_RANGE_LIMITED : ZANFOR_RANGE_FULL;
    zanfor::stream::ByteMap knots{};
    ZanforFramePlan library{};
    if (kind <= 1) {
        const std::vector<uint8_t> map = random_map(rng, static_cast<int>(kind));
        std::copy(map.begin(), map.end(), knots.begin());
    } else if (kind == 2) {
        ZanforFramePlan plan = library_plan(rng, static_cast<uint32_t>(1 + rng() % 2));
        plan.range = range;
        knots = zanfor::stream::plan_map(plan);
    } else if (library_mode != 0) {
        library = library_plan(rng, library_mode);
        knots = zanfor::stream::plan_map(library);
    } else {
        // From m(255), whose rise to m(256) = 256 must fit too, downwards.
        int32_t m = 129 + static_cast<int32_t>(rng() % 127);
        for (uint32_t q = 256; q-- > 0;) {
            knots[q] = static_cast<uint8_t>(m);
            const uint32_t pick = static_cast<uint32_t>(rng() % 4);
            const int32_t rise = pick == 0 ? -128 : (pick == 1 ? 127 : static_cast<int32_t>(rng() % 256) - 128);
            m = std::clamp(m - rise, 0, 255);
        }
    }
    WordMap map = zanfor::stream::word_map(knots, zanfor::stream::word_coding(bits, alignment), range);
    if (kind == 1 || kind == 3) {
        EXPECT_EQ(kind == 3, map.rises_fit);
    }
    map.mode = library_mode;
    map.level = static_cast<uint8_t>(library.applied.threshold_or_black);
    map.gain = library.applied.gain;
    return map;
}

TEST_P(FramePassPaths, MapWritesMatchTheScalarPasses) {
    std::mt19937 rng(run_seed() + 2);
    GuardPageRegion region(2 * 1920 * 2 + 64);
    ASSERT_TRUE(region.valid());
    uint32_t cases = 0;
    for (const uint32_t count : kCounts) {
        for (const uint32_t offset : {0u, 1u, 3u, 17u}) {
            for (const GuardedEnd end : {GuardedEnd::kLeading, GuardedEnd::kTrailing}) {
                SCOPED_TRACE("count " + std::to_string(count) + " offset " + std::to_string(offset));
                // Every sample, or runs of 8 to 40 with some left; a table,
                // or the library's map of one mode (as in a plan).
                std::vector<uint8_t> mask(count + 1);
                const uint32_t width = 8 * static_cast<uint32_t>(1 + rng() % 5);
                for (uint32_t i = 0; i < count; i += width)
                    std::memset(mask.data() + i, rng() % 3 != 0 ? 0xFF : 0, std::min(width, count - i));
                const uint32_t choice = static_cast<uint32_t>(rng() % 4);
                const auto gate = static_cast<uint32_t>(rng() % 258);
                const zanfor::stream::WrittenSamples groups{choice == 1 ? mask.data() : nullptr, choice >= 2, gate};
                const ByteMapCase byte_map(rng);
                const zanfor::stream::ByteMapping map = byte_map.mapping();
                // One spare sample, so that an empty row still has storage.
                std::vector<uint8_t> bytes(count + offset + 1);
                for (auto& v : bytes) v = static_cast<uint8_t>(rng() % 2 == 0 ? rng() : gate + rng() % 16);
                std::vector<uint8_t> want = bytes;
                scalar().map_bytes(want.data() + offset, count, map, groups);
                uint8_t* row = place<uint8_t>(region, count + offset, end);
                std::memcpy(row, bytes.data(), count + offset);
                passes().map_bytes(row + offset, count, map, groups);
                ASSERT_EQ(0, std::memcmp(want.data(), row, count + offset)) << "map_bytes mode " << map.mode;
                ASSERT_TRUE(region.slack_intact());

                const WordMap words_map = word_map_case(rng, cases++);
                std::vector<uint16_t> words(count + offset + 1);
                const zanfor::stream::WrittenSamples word_groups{groups.mask, groups.gated,
                                                                 gate << (rng() % 9)};
                for (auto& v : words) v = static_cast<uint16_t>(rng() % 2 == 0 ? rng() : word_groups.below + rng() % 64);
                std::vector<uint16_t> want_words = words;
                scalar().map_words(want_words.data() + offset, count, words_map, word_groups);
                uint16_t* word_row = place<uint16_t>(region, count + offset, end);
                std::memcpy(word_row, words.data(), (count + offset) * 2);
                passes().map_words(word_row + offset, count, words_map, word_groups);
                const std::size_t differs = first_difference(want_words.data(), word_row, count + offset);
                ASSERT_EQ(differs, count + offset)
                    << "map_words mode " << words_map.mode << " level " << uint32_t{words_map.level} << " gain "
                    << words_map.gain << " bits " << words_map.coding.shift + 8 << " low bits "
                    << words_map.coding.low_bits << (words_map.lowest != 0 ? " limited" : "") << ": word " << words[differs] << " written " << word_row[differs] << ", not "
                    << want_words[differs];
                ASSERT_TRUE(region.slack_intact());
            }
        }
    }
}

// The library's own maps at every parameter a plan can carry (mode 2's 72
// black levels; mode 1's thresholds with the least, no and the greatest
// gain), on every word of a depth in turn, low- and high-aligned.
TEST_P(FramePassPaths, LibraryMapsWriteEveryWordAsTheScalarPass) {
    struct Params {
        uint32_t mode, level;
        int32_t gain;
    };
    std::vector<Params> params;
    for (uint32_t level = 19; level <= 90; ++level) params.push_back({2, level, static_cast<int32_t>(32640 / (255 - level))});
    for (uint32_t t = 1; t <= 230; t += 13)
        for (const int32_t gain : {-32768, 0, static_cast<int32_t>(std::min(65536u / t, 32767u))}) params.push_back({1, t, gain});
    for (const uint32_t bits : {9u, 10u, 12u, 16u}) {
        for (const ZanforAlignment alignment : {ZANFOR_ALIGN_LOW, ZANFOR_ALIGN_HIGH}) {
            const WordCoding coding = zanfor::stream::word_coding(bits, alignment);
            std::vector<uint16_t> words(1u << bits);
            for (uint32_t v = 0; v < words.size(); ++v) words[v] = static_cast<uint16_t>(v << coding.low_bits);
            for (const Params& p : params) {
                ZanforFramePlan plan{};
                plan.mode = p.mode;
                plan.strength = 10;
                plan.range = ZANFOR_RANGE_FULL;
                plan.applied = ZanforModeParams{p.level, p.gain};
                WordMap map = zanfor::stream::word_map(zanfor::stream::plan_map(plan), coding, ZANFOR_RANGE_FULL);
                map.mode = p.mode;
                map.level = static_cast<uint8_t>(p.level);
                map.gain = p.gain;
                std::vector<uint16_t> want = words, got = words;
                const auto count = static_cast<uint32_t>(words.size());
                scalar().map_words(want.data(), count, map, zanfor::stream::WrittenSamples{});
                passes().map_words(got.data(), count, map, zanfor::stream::WrittenSamples{});
                const std::size_t differs = first_difference(want.data(), got.data(), count);
                ASSERT_EQ(differs, count) << "mode " << p.mode << " level " << p.level << " gain " << p.gain << " bits "
                                          << bits << " low bits " << coding.low_bits << ": word " << words[differs];
            }
        }
    }
}

// Mode 1's bands: k rows written with the gate of the first, against the
// scalar band, for every decimation, bands the frame's bottom cuts (fewer
// rows than k), widths that end inside the view's last sample or at the
// last whole group, strides with padding and bases off alignment; the
// band's far end against a guard page.
TEST_P(FramePassPaths, BandWritesMatchTheScalarPasses) {
    std::mt19937 rng(run_seed() + 4);
    GuardPageRegion region(2 * 5 * (zanfor::stream::kMaxWidth + 100));
    ASSERT_TRUE(region.valid());
    uint32_t cases = 0;
    for (uint32_t step = 1; step <= 5; ++step) {
        // The listed counts the widest frame's view holds, and that view.
        const uint32_t widest = zanfor::stream::ceil_div(zanfor::stream::kMaxWidth, step);
        std::vector<uint32_t> view_counts;
        for (const uint32_t count : kCounts)
            if (count < widest) view_counts.push_back(count);
        view_counts.push_back(widest);
        for (const uint32_t view_count : view_counts) {
            // Frame columns: every view sample's k, a frame edge inside the
            // last one's, or library edges (whole groups only).
            const uint32_t whole = step * view_count;
            const uint32_t counts[] = {whole, view_count == 0 ? 0 : whole - static_cast<uint32_t>(rng() % step),
                                       view_count / 8 * 8 * step};
            for (const uint32_t count : counts) {
                for (uint32_t rows = 1; rows <= step; ++rows) {
                    const GuardedEnd end = rng() % 2 == 0 ? GuardedEnd::kLeading : GuardedEnd::kTrailing;
                    const uint32_t offset = static_cast<uint32_t>(rng() % 4);
                    SCOPED_TRACE("view count " + std::to_string(view_count) + " step " + std::to_string(step) +
                                 " count " + std::to_string(count) + " rows " + std::to_string(rows) + " offset " +
                                 std::to_string(offset));
                    const std::size_t read = view_count == 0 ? 0 : std::size_t{view_count - 1} * step + 1;
                    const std::size_t row_samples = std::max<std::size_t>(read, count);
                    const std::size_t padding = rng() % 3 == 0 ? 0 : rng() % 70;
                    const auto below = static_cast<uint32_t>(rng() % 258);
                    const auto word_below = static_cast<uint32_t>(rng() % 16 == 0 ? 65536 : rng() % 65536);

                    const ByteMapCase byte_map(rng);
                    const zanfor::stream::ByteMapping map = byte_map.mapping();
                    const std::size_t stride = offset + row_samples + padding;
                    const std::size_t extent = (rows - 1) * stride + offset + row_samples;
                    // One spare sample, so that an empty band still has storage.
                    std::vector<uint8_t> want(extent + 1);
                    for (auto& v : want) v = static_cast<uint8_t>(rng() % 8 == 0 ? rng() : below + rng() % 4);
                    uint8_t* bytes = place<uint8_t>(region, extent, end);
                    std::memcpy(bytes, want.data(), extent);
                    scalar().map_band_bytes(want.data() + offset, count, map,
                                            zanfor::stream::GatedBand{stride, rows, step, view_count, below});
                    passes().map_band_bytes(bytes + offset, count, map,
                                            zanfor::stream::GatedBand{stride, rows, step, view_count, below});
                    ASSERT_EQ(0, std::memcmp(want.data(), bytes, extent)) << "map_band_bytes below " << below;
                    ASSERT_TRUE(region.slack_intact());

                    const WordMap words_map = word_map_case(rng, cases++);
                    const std::size_t word_stride = 2 * stride;
                    const std::size_t word_extent = (rows - 1) * stride + offset + row_samples;
                    std::vector<uint16_t> want_words(word_extent + 1);
                    for (auto& v : want_words)
                        v = static_cast<uint16_t>(rng() % 8 == 0 ? rng() : word_below + rng() % 4);
                    uint16_t* words = place<uint16_t>(region, word_extent, end);
                    std::memcpy(words, want_words.data(), 2 * word_extent);
                    scalar().map_band_words(want_words.data() + offset, count, words_map,
                                            zanfor::stream::GatedBand{word_stride, rows, step, view_count, word_below});
                    passes().map_band_words(words + offset, count, words_map,
                                            zanfor::stream::GatedBand{word_stride, rows, step, view_count, word_below});
                    ASSERT_EQ(0, std::memcmp(want_words.data(), words, 2 * word_extent))
                        << "map_band_words below " << word_below << " mode " << words_map.mode << " bits "
                        << words_map.coding.shift + 8 << " low bits " << words_map.coding.low_bits;
                    ASSERT_TRUE(region.slack_intact());
                }
            }
        }
    }
}

// Whole plans through each path: decimated, deep, limited, with active
// areas that start at odd columns, both modes and both edges.
TEST_P(FramePassPaths, PlansApplyAsTheScalarPathApplies) {
    std::mt19937 rng(run_seed() + 3);
    const struct {
        uint32_t width, height, bits, padding;
        ZanforRange range;
    } shapes[] = {{1931, 1090, 8, 0, ZANFOR_RANGE_FULL},     {3843, 2161, 8, 5, ZANFOR_RANGE_LIMITED},
                  {5770, 1200, 8, 0, ZANFOR_RANGE_FULL},     {357, 200, 8, 0, ZANFOR_RANGE_LIMITED},
                  {1001, 577, 10, 2, ZANFOR_RANGE_FULL},     {2001, 1201, 12, 0, ZANFOR_RANGE_LIMITED},
                  {3840, 2160, 16, 0, ZANFOR_RANGE_FULL},    {176, 144, 9, 0, ZANFOR_RANGE_LIMITED}};
    for (const auto& shape : shapes) {
        for (const uint32_t mode : {1u, 2u}) {
            SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height) + " bits " +
                         std::to_string(shape.bits) + " mode " + std::to_string(mode));
            Frame frame(shape.width, shape.height, shape.bits, shape.padding);
            frame.range = shape.range;
            frame.alignment = rng() % 2 == 0 ? ZANFOR_ALIGN_LOW : ZANFOR_ALIGN_HIGH;
            const uint32_t top = shape.bits == 8 ? 255 : (1u << shape.bits) - 1;
            // Bars on the left and at the top, so the area starts inside the frame.
            for (uint32_t y = 0; y < frame.height; ++y)
                for (uint32_t x = 0; x < frame.width; ++x) {
                    const bool bar = x < frame.width / 9 || y < frame.height / 7;
                    const uint32_t v = bar ? 0 : (rng() % 4 == 0 ? rng() : (rng() % (top / 3 + 1)));
                    frame.set(x, y, shape.bits == 8 ? v & 0xFF : v & 0xFFFF);
                }
            for (const ZanforEdges edges : {ZANFOR_EDGES_LIBRARY, ZANFOR_EDGES_WHOLE}) {
                const ZanforStreamSettings settings = settings_for(mode, 10, 0, ZANFOR_ACTIVE_AREA_AUTO, edges);
                const ZanforFramePlan plan = first_plan(frame, settings);
                Frame want = frame, got = frame;
                zanfor::stream::apply_plan_with(scalar(), plan, want.plane());
                zanfor::stream::apply_plan_with(passes(), plan, got.plane());
                ASSERT_TRUE(want == got) << "edges " << edges << " area x " << plan.area_x;
                EXPECT_FALSE(want == frame) << "the plan must write something";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FramePassPaths,
                         ::testing::Range(std::size_t{0}, zanfor::stream::compiled_frame_pass_paths().size()),
                         [](const auto& path_info) {
                             return std::string(zanfor::stream::compiled_frame_pass_paths()[path_info.param].passes->name);
                         });

}  // namespace
}  // namespace zanfor::stream_test
