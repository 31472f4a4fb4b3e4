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

std::vector<const KernelTable*> runnable_paths() {
    const uint32_t features = zanfor::detect_cpu_features();
    std::vector<const KernelTable*> paths;
    auto add = [&](std::span<const KernelPath> list) {
        for (const KernelPath& path : list)
            if (path.kernels != &zanfor::scalar_kernels() && (path.required & features) == path.required)
                paths.push_back(path.kernels);
    };
    add(zanfor::compiled_kernel_paths());
    add(zanfor::kernel_variants());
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
    uint32_t want_hist[256] = {}, got_hist[256] = {};
    scalar.histogram(p, want_hist);
    path.histogram(p, got_hist);
    for (unsigned v = 0; v < 256; ++v) ASSERT_EQ(got_hist[v], want_hist[v]) << "value " << v;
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
                uint32_t want_hist[256] = {}, got_hist[256] = {};
                scalar.histogram(p, want_hist);
                path->histogram(p, got_hist);
                ASSERT_TRUE(std::equal(want_hist, want_hist + 256, got_hist));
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
// plane itself before it looks at what ran).
TEST(KernelPaths, VectorPathsOfThisMachineRun) {
    std::mt19937 rng(testing_support::run_seed() + 3);
    compare_all_paths({181, 144, 8192, 5}, Fill::kRandom, rng);
    std::string ran;
    for (const std::string& name : paths_that_ran()) ran += name + " ";
    std::printf("kernel paths compared with the scalar one: %s\n", ran.c_str());
    const std::set<std::string>& names = paths_that_ran();
    const uint32_t features = zanfor::detect_cpu_features();
    EXPECT_EQ(&zanfor::kernels_for(0), &zanfor::scalar_kernels());
    EXPECT_EQ(&zanfor::active_kernels(), &zanfor::kernels_for(features));
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_TRUE(names.count("sse2")) << "SSE2 is part of every x86-64 CPU";
    if (features & zanfor::kCpuAvx2) {
        EXPECT_TRUE(names.count("avx2"));
    }
#endif
#if defined(__i386__) || defined(_M_IX86)
    EXPECT_EQ(names.count("sse2") == 1, (features & zanfor::kCpuSse2) != 0);
#endif
#if defined(__aarch64__) || defined(_M_ARM64)
    EXPECT_TRUE(names.count("neon")) << "NEON is part of every AArch64 CPU";
#endif
}

}  // namespace
