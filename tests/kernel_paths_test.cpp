// SPDX-License-Identifier: BSD-2-Clause
// Every path this CPU can run, compared byte for byte with the scalar one:
// each statistics pass on its own, each rewrite over the whole buffer
// (margins and row pads included), and both kernels end to end. Planes
// cover odd widths, the 352/353 grid switch, strides, misaligned bases and
// fills chosen to sit on every comparison the passes make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "black_stretch.h"
#include "dark_curve.h"
#include "kernel_table.h"
#include "support/guard_page_plane.h"
#include "support/guarded_plane.h"

namespace {

using testing_support::GuardedEnd;
using testing_support::GuardedPlane;
using testing_support::GuardPagePlane;
using zanfor::KernelPath;
using zanfor::KernelTable;

bool runs_here(const KernelPath& path) {
    return (path.required & zanfor::detect_cpu_features()) == path.required;
}

std::vector<const KernelTable*> runnable_paths() {
    std::vector<const KernelTable*> paths;
    for (const KernelPath& path : zanfor::compiled_kernel_paths())
        if (path.kernels != &zanfor::scalar_kernels() && runs_here(path)) paths.push_back(path.kernels);
    return paths;
}

std::set<std::string>& paths_that_ran() {
    static std::set<std::string> names;
    return names;
}

enum class Fill { kRandom, kZero, kFull, kAroundBlack, kAroundValue, kLowNoise, kHighNoise, kSparseDark, kCount };

const char* fill_name(Fill fill) {
    switch (fill) {
        case Fill::kRandom: return "random";
        case Fill::kZero: return "all 0";
        case Fill::kFull: return "all 255";
        case Fill::kAroundBlack: return "16..21";
        case Fill::kAroundValue: return "around a threshold";
        case Fill::kLowNoise: return "0/1 noise";
        case Fill::kHighNoise: return "254/255 noise";
        case Fill::kSparseDark: return "bright with sparse dark samples";
        case Fill::kCount: break;
    }
    return "?";
}

// The value the "around a threshold" fill centres on, and thresholds and
// black levels next to it for the rewrites.
constexpr int kCentre = 101;

void fill_plane(GuardedPlane& plane, Fill fill, std::mt19937& rng) {
    switch (fill) {
        case Fill::kRandom: plane.fill_random(rng); break;
        case Fill::kZero: plane.fill_value(0); break;
        case Fill::kFull: plane.fill_value(255); break;
        case Fill::kAroundBlack: plane.fill_random(rng, 16, 21); break;
        case Fill::kAroundValue: plane.fill_random(rng, kCentre - 3, kCentre + 3); break;
        case Fill::kLowNoise: plane.fill_random(rng, 0, 1); break;
        case Fill::kHighNoise: plane.fill_random(rng, 254, 255); break;
        case Fill::kSparseDark: {
            std::uniform_int_distribution<int> pick(0, 40), dark(0, 120), bright(200, 255);
            plane.fill([&](uint32_t, uint32_t) {
                return static_cast<uint8_t>(pick(rng) == 0 ? dark(rng) : bright(rng));
            });
            break;
        }
        case Fill::kCount: break;
    }
}

zanfor::Plane view(GuardedPlane& plane) { return {plane.base(), plane.stride(), plane.width(), plane.height()}; }

// Where two buffers first differ, as a sample position or a guard offset.
std::string first_difference(const GuardedPlane& expected, const GuardedPlane& actual) {
    const auto& a = expected.bytes();
    const auto& b = actual.bytes();
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    if (at.first == a.end()) return {};
    const auto index = static_cast<std::ptrdiff_t>(at.first - a.begin());
    const std::ptrdiff_t relative = index - (expected.base() - a.data());
    char text[160];
    if (relative >= 0 && relative / expected.stride() < expected.height()) {
        std::snprintf(text, sizeof text, "byte %td (row %td, column %td): expected %u, got %u", index,
                      relative / expected.stride(), relative % expected.stride(), unsigned{*at.first},
                      unsigned{*at.second});
    } else {
        std::snprintf(text, sizeof text, "guard byte %td: expected %u, got %u", index, unsigned{*at.first},
                      unsigned{*at.second});
    }
    return text;
}

struct Shape {
    uint32_t width, height, stride;
    std::size_t misalign;
};

// The statistics passes of one path against the scalar ones on one plane.
void compare_statistics(const KernelTable& path, const GuardedPlane& original) {
    const KernelTable& scalar = zanfor::scalar_kernels();
    GuardedPlane plane = original;
    const zanfor::Plane p = view(plane);
    ASSERT_EQ(path.brightness_sum(p), scalar.brightness_sum(p));
    for (const int t : {0, 1, 2, 18, 19, 20, kCentre - 1, kCentre, kCentre + 1, 229, 230, 255}) {
        const auto threshold = static_cast<uint8_t>(t);
        const zanfor::DarkSampleStats want = scalar.dark_stats(p, threshold);
        const zanfor::DarkSampleStats got = path.dark_stats(p, threshold);
        ASSERT_EQ(got.count, want.count) << "t " << t;
        ASSERT_EQ(got.sum, want.sum) << "t " << t;
    }
    const zanfor::BlackLevelCounts want = scalar.black_level_search(p), got = path.black_level_search(p);
    ASSERT_EQ(got.dark_count, want.dark_count);
    ASSERT_EQ(got.search_value, want.search_value);
    ASSERT_EQ(first_difference(original, plane), "") << "a statistics pass wrote";
}

// One rewrite or whole kernel, run on a copy of the plane by a given path.
struct Operation {
    std::string name;
    std::function<void(const KernelTable&, GuardedPlane&)> run;
};

// Rewrites with the parameters the plane itself yields and with thresholds
// and black levels around the fill values, then both kernels end to end.
std::vector<Operation> operations(const GuardedPlane& original) {
    GuardedPlane plane = original;
    const zanfor::Plane p = view(plane);
    const KernelTable& scalar = zanfor::scalar_kernels();
    constexpr auto centre = static_cast<uint8_t>(kCentre);
    std::vector<std::pair<uint8_t, int16_t>> curves = {{2, 32767}, {3, 21845},  {20, 3000},  {centre, 500},
                                                       {centre + 1, 800}, {centre + 2, 32767}, {230, 300}, {255, 32767}};
    std::vector<std::pair<uint8_t, uint16_t>> stretches = {{19, 138}, {centre - 1, 200}, {90, 197}, {0, 128}};
    for (const uint8_t strength : {1, 6, 10}) {
        const zanfor::DarkCurveParams dark = zanfor::dark_curve_analyze(scalar, p, strength);
        curves.emplace_back(dark.threshold, dark.gain);
        const zanfor::BlackStretchParams black = zanfor::black_stretch_analyze(scalar, p, strength);
        stretches.emplace_back(black.black_level, black.gain);
    }

    std::vector<Operation> list;
    for (const auto& [t, gain] : curves) {
        list.push_back({"dark curve t " + std::to_string(t) + " gain " + std::to_string(gain),
                        [t = t, gain = gain](const KernelTable& k, GuardedPlane& g) { k.dark_curve_rewrite(view(g), t, gain); }});
    }
    for (const auto& [level, gain] : stretches) {
        list.push_back({"black stretch L " + std::to_string(level) + " G " + std::to_string(gain),
                        [level = level, gain = gain](const KernelTable& k, GuardedPlane& g) {
                            k.black_stretch_rewrite(view(g), level, gain);
                        }});
    }
    for (const uint32_t strength : {3u, 10u}) {
        list.push_back({"mode 1 strength " + std::to_string(strength), [strength](const KernelTable& k, GuardedPlane& g) {
                            ASSERT_EQ(zanfor::dark_curve_enhance(k, g.base(), g.stride(), g.width(), g.height(), strength), 0);
                        }});
        list.push_back({"mode 2 strength " + std::to_string(strength), [strength](const KernelTable& k, GuardedPlane& g) {
                            ASSERT_EQ(zanfor::black_stretch_enhance(k, g.base(), g.stride(), g.width(), g.height(), strength), 0);
                        }});
    }
    return list;
}

void compare_all_paths(const Shape& shape, Fill fill, std::mt19937& rng) {
    SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height << " stride " << shape.stride
                                    << " misaligned by " << shape.misalign << ", " << fill_name(fill));
    GuardedPlane original(shape.width, shape.height, shape.stride, shape.misalign);
    fill_plane(original, fill, rng);
    const std::vector<const KernelTable*> paths = runnable_paths();
    for (const KernelTable* path : paths) {
        SCOPED_TRACE(path->name);
        paths_that_ran().insert(path->name);
        compare_statistics(*path, original);
        if (testing::Test::HasFatalFailure()) return;
    }
    GuardedPlane want = original, got = original;
    for (const Operation& op : operations(original)) {
        want = original;
        op.run(zanfor::scalar_kernels(), want);
        ASSERT_TRUE(want.guards_intact()) << op.name;
        for (const KernelTable* path : paths) {
            got = original;
            op.run(*path, got);
            ASSERT_EQ(first_difference(want, got), "") << path->name << ", " << op.name;
        }
    }
}

// Misalignments 1..63 in turn, and the fills in turn, so that every
// pairing comes up over the table of shapes.
struct Rotation {
    unsigned next = 0;
    std::size_t misalign() { return 1 + (next * 29) % 63; }
    Fill fill() { return static_cast<Fill>(next % static_cast<unsigned>(Fill::kCount)); }
};

TEST(KernelPaths, NarrowWidthsEveryOne) {
    std::mt19937 rng(testing_support::run_seed());
    Rotation turn;
    for (uint32_t width = 176; width <= 200; ++width, ++turn.next) {
        const uint32_t height = 144 + width % 5;
        const uint32_t strides[] = {width, width + 1, width + 301};
        const Shape shape{width, height, strides[width % 3], turn.misalign()};
        compare_all_paths(shape, turn.fill(), rng);
        if (HasFatalFailure()) return;
    }
}

TEST(KernelPaths, EveryFillOnOddShapes) {
    std::mt19937 rng(testing_support::run_seed() + 1);
    Rotation turn;
    // Around the grid switch, widths that are not multiples of 8, 16, 32 or
    // 48, and the largest widths.
    const Shape shapes[] = {
        {344, 145, 344, 0},  {351, 146, 360, 0},  {352, 147, 352, 0},  {353, 148, 353, 0},  {354, 144, 355, 0},
        {361, 145, 1000, 0}, {404, 146, 405, 0},  {719, 147, 719, 0},  {1000, 148, 1003, 0}, {1917, 145, 1917, 0},
        {1918, 146, 1919, 0}, {1919, 147, 2048, 0}, {1920, 148, 1920, 0},
    };
    for (Shape shape : shapes) {
        for (unsigned f = 0; f < static_cast<unsigned>(Fill::kCount); ++f, ++turn.next) {
            shape.misalign = turn.misalign();
            compare_all_paths(shape, static_cast<Fill>(f), rng);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(KernelPaths, FullHeightPlanes) {
    std::mt19937 rng(testing_support::run_seed() + 2);
    const Shape shapes[] = {{176, 1088, 176, 7}, {352, 1088, 353, 63}, {1917, 1088, 1917, 1}, {1920, 1088, 2048, 32}};
    for (const Shape& shape : shapes) {
        for (const Fill fill : {Fill::kRandom, Fill::kSparseDark}) {
            compare_all_paths(shape, fill, rng);
            if (HasFatalFailure()) return;
        }
    }
}

// Mode 2's search on planes built to put d on each edge the counting passes
// must get right: a running count one short of N and one at N, at values
// where the passes split the range, D on either side of E, nothing above 18,
// one value everywhere, and full heights whose counts pass any byte counter.
// The grid samples (every sample, or the 4 x 4 grid of a wide plane) take
// the listed values in a shuffled order; off-grid samples are random and
// must not count.
struct SearchCase {
    uint32_t width, height;
    std::vector<std::pair<uint32_t, uint8_t>> runs;  // (how many grid samples, value), then the rest
    uint8_t rest;
    int expected;  // d, or -1 when only the paths' agreement is checked
};

void fill_grid(GuardedPlane& plane, const SearchCase& c, std::mt19937& rng) {
    const uint32_t step = zanfor::is_wide(c.width) ? 4 : 1;
    std::vector<uint8_t> values;
    for (const auto& [count, value] : c.runs) values.insert(values.end(), count, value);
    const std::size_t grid = std::size_t{(c.height + step - 1) / step} * ((c.width + step - 1) / step);
    values.resize(grid, c.rest);
    std::shuffle(values.begin(), values.end(), rng);
    std::uniform_int_distribution<int> any(0, 255);
    std::size_t next = 0;
    plane.fill([&](uint32_t x, uint32_t y) {
        return x % step == 0 && y % step == 0 ? values[next++] : static_cast<uint8_t>(any(rng));
    });
}

TEST(KernelPaths, BlackLevelSearchOnEveryEdge) {
    std::mt19937 rng(testing_support::run_seed() + 5);
    // 200 x 150 without dark samples: E = B = 30000, N = 1441.
    std::vector<SearchCase> cases;
    for (const int v : {19, 20, 76, 77, 78, 135, 136, 137, 194, 195, 196, 253, 254}) {
        const auto value = static_cast<uint8_t>(v);
        cases.push_back({200, 150, {{1440, value}}, 255, 255});
        cases.push_back({200, 150, {{1441, value}}, 255, v});
        cases.push_back({200, 150, {{1440, value}, {1, static_cast<uint8_t>(v + 1)}}, 255, v + 1});
        cases.push_back({200, 150, {{1439, value}, {1, 200}}, 230, 230});
    }
    // D = 125 of the 30000 lowers N to 1435.
    cases.push_back({200, 150, {{125, 18}, {1434, 60}}, 240, 240});
    cases.push_back({200, 150, {{125, 18}, {1435, 60}}, 240, 60});
    // 353 x 144: E = 3177 and 3204 grid samples; D around E.
    for (const uint32_t dark : {3176u, 3177u, 3178u, 3204u})
        cases.push_back({353, 144, {{dark, 0}}, 100, dark == 3204 ? 255 : 100});
    cases.push_back({353, 144, {{2000, 18}, {60, 19}}, 250, -1});
    // Nothing above 18, and one value everywhere.
    for (const uint32_t width : {181u, 1917u}) {
        cases.push_back({width, 145, {}, 18, 255});
        for (const int v : {19, 100, 254, 255}) cases.push_back({width, 145, {}, static_cast<uint8_t>(v), v});
    }
    cases.push_back({352, 1088, {}, 19, 19});
    cases.push_back({1920, 1088, {}, 254, 254});
    cases.push_back({1920, 1088, {{100000, 10}, {10, 40}}, 41, -1});

    const KernelTable& scalar = zanfor::scalar_kernels();
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.runs.size() << " runs, rest "
                                        << int{c.rest});
        GuardedPlane plane(c.width, c.height, c.width + 3, 1);
        fill_grid(plane, c, rng);
        const zanfor::BlackLevelCounts want = scalar.black_level_search(view(plane));
        if (c.expected >= 0) {
            ASSERT_EQ(want.search_value, c.expected) << "the plane misses its edge";
        }
        for (const KernelTable* path : runnable_paths()) {
            SCOPED_TRACE(path->name);
            const zanfor::BlackLevelCounts got = path->black_level_search(view(plane));
            ASSERT_EQ(got.dark_count, want.dark_count);
            ASSERT_EQ(got.search_value, want.search_value);
        }
    }
}

// Planes flush against an inaccessible page at either end, so that a pass
// reading or writing even one byte before the first sample or past the last
// one faults; the patterned slack at the other end shows a stray write.
TEST(KernelPaths, NoPassTouchesABytePastEitherEnd) {
    if (!testing_support::guard_pages_supported()) GTEST_SKIP() << "no guard pages on this platform";
    std::mt19937 rng(testing_support::run_seed() + 4);
    std::uniform_int_distribution<int> value(0, 255);
    const Shape shapes[] = {{176, 144, 176, 0}, {177, 144, 177, 0}, {183, 145, 183, 0},  {190, 144, 200, 0},
                            {199, 146, 199, 0}, {353, 144, 353, 0}, {1917, 144, 1917, 0}, {1919, 147, 1919, 0}};
    const KernelTable& scalar = zanfor::scalar_kernels();
    for (const Shape& shape : shapes) {
        for (const GuardedEnd end : {GuardedEnd::kLeading, GuardedEnd::kTrailing}) {
            SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height << " stride " << shape.stride
                                            << (end == GuardedEnd::kLeading ? ", guard before" : ", guard after"));
            GuardPagePlane guarded(shape.width, shape.height, shape.stride, end);
            ASSERT_TRUE(guarded.valid());
            std::vector<uint8_t> original(guarded.extent());
            for (uint8_t& b : original) b = static_cast<uint8_t>(value(rng));
            const zanfor::Plane p{guarded.base(), shape.stride, shape.width, shape.height};
            auto set = [&](const std::vector<uint8_t>& bytes) { std::copy(bytes.begin(), bytes.end(), p.base); };
            for (const KernelTable* path : runnable_paths()) {
                SCOPED_TRACE(path->name);
                paths_that_ran().insert(path->name);
                set(original);
                ASSERT_EQ(path->brightness_sum(p), scalar.brightness_sum(p));
                const zanfor::DarkSampleStats want = scalar.dark_stats(p, 200), got = path->dark_stats(p, 200);
                ASSERT_EQ(got.count, want.count);
                ASSERT_EQ(got.sum, want.sum);
                const zanfor::BlackLevelCounts want_counts = scalar.black_level_search(p);
                const zanfor::BlackLevelCounts got_counts = path->black_level_search(p);
                ASSERT_EQ(got_counts.dark_count, want_counts.dark_count);
                ASSERT_EQ(got_counts.search_value, want_counts.search_value);
                for (const uint32_t mode : {1u, 2u}) {
                    auto* enhance = mode == 1 ? zanfor::dark_curve_enhance : zanfor::black_stretch_enhance;
                    set(original);
                    ASSERT_EQ(enhance(scalar, p.base, p.stride, p.width, p.height, 10), 0);
                    const std::vector<uint8_t> expected(p.base, p.base + guarded.extent());
                    set(original);
                    ASSERT_EQ(enhance(*path, p.base, p.stride, p.width, p.height, 10), 0);
                    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), p.base)) << "mode " << mode;
                    ASSERT_EQ(guarded.first_changed_slack(), std::nullopt) << "mode " << mode;
                }
            }
        }
    }
}

// The harness must really exercise the vector paths of this architecture
// (CTest runs each test in a process of its own, so this one compares a
// plane itself before it looks at what ran). A compiled path this CPU
// cannot run is named as not run, never counted as passed.
TEST(KernelPaths, VectorPathsOfThisMachineRun) {
    std::mt19937 rng(testing_support::run_seed() + 3);
    compare_all_paths({181, 144, 8192, 5}, Fill::kRandom, rng);
    const std::set<std::string>& names = paths_that_ran();
    for (const KernelPath& path : zanfor::compiled_kernel_paths()) {
        if (path.kernels == &zanfor::scalar_kernels()) continue;
        const bool ran = names.count(path.kernels->name) != 0;
        std::printf("kernel path %-8s %s\n", path.kernels->name,
                    ran ? "compared with the scalar one" : "NOT RUN: this CPU lacks its instruction sets");
        EXPECT_EQ(ran, runs_here(path)) << path.kernels->name;
    }
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_TRUE(names.count("sse2")) << "SSE2 is part of every x86-64 CPU";
#endif
#if defined(__aarch64__) || defined(_M_ARM64)
    EXPECT_TRUE(names.count("neon")) << "NEON is part of every AArch64 CPU";
#endif
}

// The choice of path for literal feature sets: the fastest path whose every
// instruction set is present, and never one that needs a missing set.
TEST(KernelPaths, ChoiceForEachFeatureSet) {
    using namespace zanfor;
    struct Case {
        uint32_t features;
        const char* expected;
    };
    const Case cases[] = {
        {0, "c"},
#if ZANFOR_TEST_X86_PATHS
        {kCpuSse2, "sse2"},
        {kCpuAvx2, "c"},  // no rung without SSE2
        {kCpuSse2 | kCpuAvx2, "avx2"},
        {kCpuSse2 | kCpuAvx2 | kCpuNeon, "avx2"},
        {kCpuSse2 | kCpuAvx512 | kCpuAvx512Vbmi, "sse2"},  // AVX-512 builds on AVX2
#if ZANFOR_TEST_AVX512_PATHS
        {kCpuSse2 | kCpuAvx2 | kCpuAvx512, "avx2"},       // no VBMI
        {kCpuSse2 | kCpuAvx2 | kCpuAvx512Vbmi, "avx2"},   // VBMI without F/BW/VL
        {kCpuSse2 | kCpuAvx2 | kCpuAvx512 | kCpuAvx512Vbmi, "avx512"},
#else
        {kCpuSse2 | kCpuAvx2 | kCpuAvx512 | kCpuAvx512Vbmi, "avx2"},
#endif
        {kCpuNeon, "c"},
#elif ZANFOR_TEST_NEON_PATHS
        {kCpuNeon, "neon"},
        {kCpuSse2 | kCpuAvx2, "c"},
#endif
    };
    for (const Case& c : cases) EXPECT_STREQ(kernels_for(c.features).name, c.expected) << "features " << c.features;
}

}  // namespace
