// SPDX-License-Identifier: BSD-2-Clause
// Planes that touch an inaccessible page at one end, so that reading or
// writing even one byte before base (GuardedEnd::kLeading) or one byte past
// the extent, (height - 1) * stride + width bytes (GuardedEnd::kTrailing),
// crashes the process at once. A page-granular buffer can only be tight
// against one end, so a test runs each case twice. At the other end a window
// of slack (up to one page) holds a pattern, and first_changed_slack() tells
// where the first byte that no longer holds it lies.
//
// GuardPageRegion is mapped once and takes one plane after another, each
// placed anew (the fuzz targets); GuardPagePlane is a region sized to one
// plane, whose whole slack is the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace testing_support {

enum class GuardedEnd { kLeading, kTrailing };

// Whether this platform can place guard pages (POSIX mmap or Windows
// VirtualAlloc). Elsewhere every region is invalid.
bool guard_pages_supported();

class GuardPageRegion {
  public:
    // Bytes a plane of these dimensions spans from its base.
    static std::size_t extent_of(uint32_t width, uint32_t height, uint32_t stride) {
        return height == 0 ? 0 : std::size_t{height - 1} * stride + width;
    }

    // [inaccessible page][capacity bytes, rounded up to pages][inaccessible page]
    explicit GuardPageRegion(std::size_t capacity);
    ~GuardPageRegion();
    GuardPageRegion(const GuardPageRegion&) = delete;
    GuardPageRegion& operator=(const GuardPageRegion&) = delete;

    // False when the pages could not be mapped or protected.
    bool valid() const { return data_ != nullptr; }
    // The largest extent place() takes.
    std::size_t capacity() const { return data_size_; }

    // Puts a plane of extent bytes (0 to capacity()) flush against the guard
    // at `end` and writes the pattern into the window at the other end;
    // returns the base (null when the region is invalid or too small). The
    // plane's own bytes keep whatever they held.
    uint8_t* place(std::size_t extent, GuardedEnd end);

    uint8_t* base() { return base_; }
    const uint8_t* base() const { return base_; }
    std::size_t extent() const { return extent_; }
    GuardedEnd guarded_end() const { return end_; }

    // The offset from base of the window byte nearest the plane that no
    // longer holds the pattern (negative before the base, extent() or more
    // after it), or nothing when the window is intact.
    std::optional<std::ptrdiff_t> first_changed_slack() const;
    bool slack_intact() const { return !first_changed_slack().has_value(); }

  private:
    uint8_t* mapping_ = nullptr;  // first (inaccessible) page
    std::size_t mapping_size_ = 0;
    std::size_t page_ = 0;
    uint8_t* data_ = nullptr;  // first accessible byte
    std::size_t data_size_ = 0;
    std::vector<uint8_t> pattern_;  // one page

    uint8_t* base_ = nullptr;
    std::size_t extent_ = 0;
    GuardedEnd end_ = GuardedEnd::kLeading;
    uint8_t* window_ = nullptr;
    std::size_t window_size_ = 0;
};

class GuardPagePlane : public GuardPageRegion {
  public:
    // A buffer of extent bytes placed against the guarded end.
    GuardPagePlane(std::size_t extent, GuardedEnd end) : GuardPageRegion(extent) { place(extent, end); }
    GuardPagePlane(uint32_t width, uint32_t height, uint32_t stride, GuardedEnd end)
        : GuardPagePlane(extent_of(width, height, stride), end) {}
};

}  // namespace testing_support
