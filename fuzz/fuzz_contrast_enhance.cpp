// SPDX-License-Identifier: BSD-2-Clause
// libFuzzer target for ContrastEnhanceInterface and every kernel path this
// machine runs. The input chooses all six arguments and the plane's samples;
// the plane lies flush against an inaccessible page at the end the input
// picks, so any access past that end crashes, and a window of patterned
// slack at the other end shows a stray write. Checks on every input: the
// status follows the argument checks, a rejected or strength-0 call changes
// no byte, row pads and each row's last width % 8 samples keep their values,
// and every path (the public entry point and each compiled table the CPU can
// run) leaves exactly the bytes of the scalar path.
//
// The guarded mapping is made once and reused: each input only fills its
// plane and the window, so an execution costs about what the calls cost.
//
// Input: a 21-byte header, then samples (repeated to fill the plane).
//   byte 0      flags, see kFlag* below; the low two bits fold the sizes:
//               0 as given, 2 into the whole accepted range, 1 and 3 into
//               heights 144 to 152 (every width), which run much faster
//   bytes 1-4   width     (little-endian; missing bytes read as 0)
//   bytes 5-8   height
//   bytes 9-12  stride, or the pad added to the width when sizes are folded
//   bytes 13-16 mode
//   bytes 17-20 strength
// Row y starts with the samples from index y * width of the repeated tail;
// its pad continues the same sequence.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "black_stretch.h"
#include "dark_curve.h"
#include "kernel_table.h"
#include "support/guard_page_plane.h"
#include "zanfor_rizazeridez.h"

namespace {

using testing_support::GuardedEnd;
using testing_support::GuardPageRegion;

constexpr std::size_t kHeaderSize = 21;
constexpr uint8_t kFlagSizesMask = 0x03;
constexpr uint8_t kSizesAsGiven = 0x00;
constexpr uint8_t kSizesFullRange = 0x02;
constexpr uint8_t kFlagTrailingGuard = 0x04;
constexpr uint8_t kFlagWidePad = 0x08;
constexpr uint8_t kFlagRawMode = 0x10;
constexpr uint8_t kFlagRawStrength = 0x20;
constexpr uint8_t kFlagNullBaseMask = 0xC0;  // both bits set: null base

// Planes above this are skipped rather than placed; only a huge stride that
// the input gave as is can need more.
constexpr std::size_t kMaxMappedExtent = std::size_t{64} << 20;
// A rejected call may read nothing, so a small plane shows any access.
constexpr std::size_t kMaxRejectedExtent = std::size_t{1} << 16;

uint32_t read_u32(const uint8_t* data, std::size_t size, std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        if (at + i < size) value |= uint32_t{data[at + i]} << (8 * i);
    return value;
}

// The entry point's checks, written out again for the expected status.
bool accepted(bool null_base, uint32_t stride, uint32_t width, uint32_t height, uint32_t mode, uint32_t strength) {
    const uint32_t m = mode & 0xFF, s = strength & 0xFF;
    return !null_base && width >= 176 && width <= 1920 && height >= 144 && height <= 1088 && stride >= width &&
           (m == 1 || m == 2) && s <= 10;
}

// Fills length bytes with the pattern repeated, starting at its index start.
// Harness work, not code under test: no coverage callbacks.
__attribute__((no_sanitize("coverage"))) void tile(uint8_t* out, std::size_t length, const uint8_t* pattern, std::size_t count, std::size_t start) {
    if (count == 0) {
        std::memset(out, 0, length);
        return;
    }
    std::size_t from = start % count;
    while (length > 0) {
        const std::size_t chunk = count - from < length ? count - from : length;
        std::memcpy(out, pattern + from, chunk);
        out += chunk;
        length -= chunk;
        from = 0;
    }
}

[[noreturn]] void fail(const char* what, const char* path, std::ptrdiff_t offset) {
    std::fprintf(stderr, "fuzz_contrast_enhance: %s (%s, byte %td from the base)\n", what, path, offset);
    __builtin_trap();
}

// The offset of the first byte where the plane differs from `expected`.
__attribute__((no_sanitize("coverage"))) std::ptrdiff_t first_difference(const uint8_t* plane, const uint8_t* expected, std::size_t extent) {
    std::size_t i = 0;
    while (i < extent && plane[i] == expected[i]) ++i;
    return static_cast<std::ptrdiff_t>(i);
}

void expect_same(const uint8_t* plane, const std::vector<uint8_t>& expected, const char* what, const char* path) {
    if (std::memcmp(plane, expected.data(), expected.size()) != 0)
        fail(what, path, first_difference(plane, expected.data(), expected.size()));
}

void expect_slack_intact(const GuardPageRegion& region, const char* path) {
    if (const auto changed = region.first_changed_slack()) fail("slack outside the extent changed", path, *changed);
}

// The paths to compare with the scalar one: every compiled table this CPU
// runs, except the scalar one and the one the entry point itself uses.
std::vector<const zanfor::KernelTable*> other_paths() {
    std::vector<const zanfor::KernelTable*> paths;
    const uint32_t features = zanfor::detect_cpu_features();
    for (const zanfor::KernelPath& path : zanfor::compiled_kernel_paths())
        if ((path.required & features) == path.required && path.kernels != &zanfor::scalar_kernels() &&
            path.kernels != &zanfor::active_kernels())
            paths.push_back(path.kernels);
    return paths;
}

uint8_t enhance_on(const zanfor::KernelTable& path, uint8_t* base, uint32_t stride, uint32_t width, uint32_t height,
                   uint32_t mode, uint32_t strength) {
    return (mode & 0xFF) == 1 ? zanfor::dark_curve_enhance(path, base, stride, width, height, strength & 0xFF)
                              : zanfor::black_stretch_enhance(path, base, stride, width, height, strength & 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static GuardPageRegion region(kMaxMappedExtent);
    static const std::vector<const zanfor::KernelTable*> paths = other_paths();
    static std::vector<uint8_t> before, expected;
    if (!region.valid()) __builtin_trap();

    const uint8_t flags = size > 0 ? data[0] : 0;
    uint32_t width = read_u32(data, size, 1);
    uint32_t height = read_u32(data, size, 5);
    uint32_t stride = read_u32(data, size, 9);
    uint32_t mode = read_u32(data, size, 13);
    uint32_t strength = read_u32(data, size, 17);

    if ((flags & kFlagSizesMask) != kSizesAsGiven) {
        width = 176 + width % (1920 - 176 + 1);
        height = 144 + height % ((flags & kFlagSizesMask) == kSizesFullRange ? 1088 - 144 + 1 : 9);
        stride = width + stride % ((flags & kFlagWidePad) ? 4097 : 65);
    }
    if (!(flags & kFlagRawMode)) mode = (mode & ~0xFFu) | (1 + (mode & 1));
    if (!(flags & kFlagRawStrength)) strength = (strength & ~0xFFu) | ((strength & 0xFF) % 11);
    const bool null_base = (flags & kFlagNullBaseMask) == kFlagNullBaseMask;

    const bool ok = accepted(null_base, stride, width, height, mode, strength);
    std::size_t extent = GuardPageRegion::extent_of(width, height, stride);
    if (ok && extent > kMaxMappedExtent) return 0;
    if (!ok && (extent > kMaxRejectedExtent || extent == 0)) extent = kMaxRejectedExtent;

    const GuardedEnd end = (flags & kFlagTrailingGuard) ? GuardedEnd::kTrailing : GuardedEnd::kLeading;
    uint8_t* const base = region.place(extent, end);

    const uint8_t* samples = data + (size < kHeaderSize ? size : kHeaderSize);
    const std::size_t sample_count = size < kHeaderSize ? 0 : size - kHeaderSize;
    if (ok) {
        for (uint32_t y = 0; y < height; ++y)
            tile(base + std::size_t{y} * stride, y + 1 < height ? stride : width, samples, sample_count,
                 std::size_t{y} * width);
    } else {
        tile(base, extent, samples, sample_count, 0);
    }
    before.assign(base, base + extent);
    const bool enhances = ok && (strength & 0xFF) != 0;

    // The scalar path, in the same guarded place, is the reference.
    if (enhances) {
        const char* name = zanfor::scalar_kernels().name;
        if (enhance_on(zanfor::scalar_kernels(), base, stride, width, height, mode, strength) != 0)
            fail("wrong status", name, 0);
        expect_slack_intact(region, name);
        expected.assign(base, base + extent);
        std::memcpy(base, before.data(), extent);
    }

    const uint8_t status = ContrastEnhanceInterface(null_base ? nullptr : base, stride, width, height, mode, strength);
    if (status != (ok ? 0 : 1)) fail("wrong status", "entry point", 0);
    expect_slack_intact(region, "entry point");
    if (!enhances) {
        expect_same(base, before, "a call that changes nothing wrote", "entry point");
        return 0;
    }

    // Pads and each row's unrewritten tail, independently of any path.
    const uint32_t rewritten = width / 8 * 8;
    for (uint32_t y = 0; y < height; ++y) {
        const std::size_t from = std::size_t{y} * stride + rewritten;
        const std::size_t to = std::size_t{y} * stride + (y + 1 < height ? stride : width);
        if (std::memcmp(base + from, before.data() + from, to - from) != 0)
            fail("a pad or a row's last width % 8 samples changed", "entry point",
                 static_cast<std::ptrdiff_t>(from + first_difference(base + from, before.data() + from, to - from)));
    }
    expect_same(base, expected, "differs from the scalar path", "entry point");

    for (const zanfor::KernelTable* path : paths) {
        std::memcpy(base, before.data(), extent);
        if (enhance_on(*path, base, stride, width, height, mode, strength) != 0) fail("wrong status", path->name, 0);
        expect_slack_intact(region, path->name);
        expect_same(base, expected, "differs from the scalar path", path->name);
    }
    return 0;
}
