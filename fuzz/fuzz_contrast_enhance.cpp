// SPDX-License-Identifier: BSD-2-Clause
// libFuzzer target for ContrastEnhanceInterface. The input chooses all six
// arguments and the plane's samples; the plane lies against an inaccessible
// page, so any access outside its extent crashes. Checks on every input:
// the status follows the argument checks, a rejected or strength-0 call
// changes no byte, row pads and each row's last width % 8 samples keep their
// values, and an accepted call leaves exactly the bytes of the scalar path.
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
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "black_stretch.h"
#include "dark_curve.h"
#include "kernel_table.h"
#include "support/guard_page_plane.h"
#include "zanfor_rizazeridez.h"

namespace {

using testing_support::GuardedEnd;
using testing_support::GuardPagePlane;

constexpr std::size_t kHeaderSize = 21;
constexpr uint8_t kFlagSizesMask = 0x03;
constexpr uint8_t kSizesAsGiven = 0x00;
constexpr uint8_t kSizesFullRange = 0x02;
constexpr uint8_t kFlagTrailingGuard = 0x04;
constexpr uint8_t kFlagWidePad = 0x08;
constexpr uint8_t kFlagRawMode = 0x10;
constexpr uint8_t kFlagRawStrength = 0x20;
constexpr uint8_t kFlagNullBaseMask = 0xC0;  // both bits set: null base

// Planes above this are skipped rather than mapped; only a huge stride that
// the input gave as is can need more.
constexpr std::size_t kMaxMappedExtent = std::size_t{64} << 20;
// A rejected call may read nothing, so a small buffer shows any access.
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
void tile(uint8_t* out, std::size_t length, const uint8_t* pattern, std::size_t count, std::size_t start) {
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

[[noreturn]] void fail() { __builtin_trap(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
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
    std::size_t extent = GuardPagePlane::extent_of(width, height, stride);
    if (ok && extent > kMaxMappedExtent) return 0;
    if (!ok && (extent > kMaxRejectedExtent || extent == 0)) extent = kMaxRejectedExtent;

    GuardPagePlane plane(extent, (flags & kFlagTrailingGuard) ? GuardedEnd::kTrailing : GuardedEnd::kLeading);
    if (!plane.valid()) return 0;

    // Samples repeat the input's tail; row pads keep the guard's pattern.
    const uint8_t* samples = data + (size < kHeaderSize ? size : kHeaderSize);
    const std::size_t sample_count = size < kHeaderSize ? 0 : size - kHeaderSize;
    if (ok) {
        for (uint32_t y = 0; y < height; ++y)
            tile(plane.base() + std::size_t{y} * stride, width, samples, sample_count, std::size_t{y} * width);
    } else {
        tile(plane.base(), extent, samples, sample_count, 0);
    }
    const std::vector<uint8_t> before(plane.base(), plane.base() + extent);

    const uint8_t status =
        ContrastEnhanceInterface(null_base ? nullptr : plane.base(), stride, width, height, mode, strength);
    if (status != (ok ? 0 : 1)) fail();
    if (!plane.slack_intact()) fail();
    if (!ok || (strength & 0xFF) == 0) {
        if (std::memcmp(plane.base(), before.data(), extent) != 0) fail();
        return 0;
    }

    // Pads and each row's unrewritten tail, independently of any path.
    const uint32_t rewritten = width / 8 * 8;
    for (uint32_t y = 0; y < height; ++y) {
        const std::size_t row = std::size_t{y} * stride;
        const std::size_t row_end = y + 1 < height ? row + stride : row + width;
        for (std::size_t i = row + rewritten; i < row_end; ++i)
            if (plane.base()[i] != before[i]) fail();
    }

    std::vector<uint8_t> reference = before;
    const zanfor::KernelTable& scalar = zanfor::scalar_kernels();
    const uint8_t reference_status =
        (mode & 0xFF) == 1 ? zanfor::dark_curve_enhance(scalar, reference.data(), stride, width, height, strength & 0xFF)
                           : zanfor::black_stretch_enhance(scalar, reference.data(), stride, width, height,
                                                           strength & 0xFF);
    if (reference_status != 0) fail();
    if (std::memcmp(plane.base(), reference.data(), extent) != 0) fail();
    return 0;
}
