// SPDX-License-Identifier: BSD-2-Clause
#include "guarded_plane.h"

#include "zanfor_rizazeridez.h"

namespace testing_support {

// Lays a plane out inside a larger buffer, with 64 bytes or more before its base and 64 after its
// last sample, and fills the buffer with bytes computed from their index. The fill methods write
// through at() and so touch samples only. Later first_changed_guard() recomputes the pattern for
// each byte that is_sample() rejects, and guards_intact() turns its answer into a test result.
GuardedPlane::GuardedPlane(uint32_t width, uint32_t height, uint32_t stride, std::size_t misalign)
    : width_(width), height_(height), stride_(stride), offset_(kMargin + misalign) {
    // height must be at least 1, as the unsigned height - 1 would wrap. The last row has no pad:
    // width 5, height 3 and stride 8 give 2 * 8 + 5 = 21 bytes.
    const std::size_t extent = std::size_t{height - 1} * stride + width;
    storage_.resize(offset_ + extent + kMargin);
    for (std::size_t i = 0; i < storage_.size(); ++i) storage_[i] = pattern(i);
}

bool GuardedPlane::is_sample(std::size_t index) const {
    if (index < offset_) return false;
    const std::size_t relative = index - offset_;
    // The row test is needed for the trailing margin, where the column alone can look valid: with
    // height 3 and stride 8, relative 24 is column 0 of row 3.
    return relative / stride_ < height_ && relative % stride_ < width_;
}

void GuardedPlane::fill(const std::function<uint8_t(uint32_t, uint32_t)>& value) {
    for (uint32_t y = 0; y < height_; ++y)
        for (uint32_t x = 0; x < width_; ++x) at(x, y) = value(x, y);
}

void GuardedPlane::fill_value(uint8_t value) {
    fill([value](uint32_t, uint32_t) { return value; });
}

void GuardedPlane::fill_random(std::mt19937& rng, uint8_t low, uint8_t high) {
    std::uniform_int_distribution<int> dist(low, high);
    fill([&](uint32_t, uint32_t) { return static_cast<uint8_t>(dist(rng)); });
}

std::optional<std::ptrdiff_t> GuardedPlane::first_changed_guard() const {
    for (std::size_t i = 0; i < storage_.size(); ++i)
        if (!is_sample(i) && storage_[i] != pattern(i))
            return static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(offset_);
    return std::nullopt;
}

::testing::AssertionResult GuardedPlane::guards_intact() const {
    const std::optional<std::ptrdiff_t> changed = first_changed_guard();
    if (!changed) return ::testing::AssertionSuccess();
    const std::size_t index = static_cast<std::size_t>(*changed + static_cast<std::ptrdiff_t>(offset_));
    return ::testing::AssertionFailure() << "guard byte " << *changed << " from the base changed from "
                                         << unsigned{pattern(index)} << " to " << unsigned{storage_[index]};
}

uint8_t GuardedPlane::enhance(uint32_t mode, uint32_t strength) {
    return ContrastEnhanceInterface(base(), stride_, width_, height_, mode, strength);
}

}  // namespace testing_support
