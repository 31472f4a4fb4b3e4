// SPDX-License-Identifier: BSD-2-Clause
// A plane whose extent, (height - 1) * stride + width bytes, touches an
// inaccessible page at one end, so that reading or writing even one byte
// before base (GuardedEnd::kLeading) or one byte past the extent
// (GuardedEnd::kTrailing) crashes the process at once. A page-granular
// buffer can only be tight against one end, so a test runs each case twice.
// The slack between the extent and the page at the other end holds a
// pattern that slack_intact() checks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace testing_support {

enum class GuardedEnd { kLeading, kTrailing };

// Whether this platform can place guard pages (POSIX mmap or Windows
// VirtualAlloc). Elsewhere every GuardPagePlane is invalid.
bool guard_pages_supported();

class GuardPagePlane {
  public:
    // Bytes a plane of these dimensions spans from its base.
    static std::size_t extent_of(uint32_t width, uint32_t height, uint32_t stride) {
        return height == 0 ? 0 : std::size_t{height - 1} * stride + width;
    }

    // A buffer of extent bytes (at least 1) placed against the guarded end.
    GuardPagePlane(std::size_t extent, GuardedEnd end);
    GuardPagePlane(uint32_t width, uint32_t height, uint32_t stride, GuardedEnd end)
        : GuardPagePlane(extent_of(width, height, stride), end) {}
    ~GuardPagePlane();
    GuardPagePlane(const GuardPagePlane&) = delete;
    GuardPagePlane& operator=(const GuardPagePlane&) = delete;

    // False when the pages could not be mapped or protected.
    bool valid() const { return base_ != nullptr; }
    uint8_t* base() { return base_; }
    const uint8_t* base() const { return base_; }
    std::size_t extent() const { return extent_; }

    // True while every byte between the extent and the unguarded end's
    // inaccessible page still holds the pattern written at construction.
    bool slack_intact() const;

  private:
    static uint8_t pattern(std::size_t index) { return static_cast<uint8_t>(0xA5 ^ (index * 29)); }

    uint8_t* mapping_ = nullptr;  // first (inaccessible) page
    std::size_t mapping_size_ = 0;
    std::size_t page_ = 0;
    uint8_t* base_ = nullptr;
    std::size_t extent_ = 0;
};

}  // namespace testing_support
