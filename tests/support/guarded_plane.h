// SPDX-License-Identifier: BSD-2-Clause
// A plane inside a larger buffer whose margins and row pads hold a known
// pattern, so that any stray read-modify-write or write outside the samples
// shows up when the whole buffer is compared afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace testing_support {

class GuardedPlane {
  public:
    static constexpr std::size_t kMargin = 64;

    GuardedPlane(uint32_t width, uint32_t height, uint32_t stride, std::size_t misalign = 0);

    uint8_t* base() { return storage_.data() + offset_; }
    const uint8_t* base() const { return storage_.data() + offset_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint32_t stride() const { return stride_; }

    uint8_t& at(uint32_t x, uint32_t y) { return base()[std::size_t{y} * stride_ + x]; }
    uint8_t at(uint32_t x, uint32_t y) const { return base()[std::size_t{y} * stride_ + x]; }

    // Sets every sample; guards and pads keep their pattern.
    void fill(const std::function<uint8_t(uint32_t x, uint32_t y)>& value);
    void fill_value(uint8_t value);
    void fill_random(std::mt19937& rng, uint8_t low = 0, uint8_t high = 255);

    // The whole buffer: margins, samples and pads.
    const std::vector<uint8_t>& bytes() const { return storage_; }

    // Success when every byte outside the samples still holds the pattern;
    // otherwise the failure names the first changed byte, by its offset from
    // the base (negative in the leading margin).
    ::testing::AssertionResult guards_intact() const;
    std::optional<std::ptrdiff_t> first_changed_guard() const;

    // Calls ContrastEnhanceInterface on this plane.
    uint8_t enhance(uint32_t mode, uint32_t strength);

  private:
    static uint8_t pattern(std::size_t index) { return static_cast<uint8_t>(0x99 ^ (index * 37)); }
    bool is_sample(std::size_t index) const;

    uint32_t width_, height_, stride_;
    std::size_t offset_;
    std::vector<uint8_t> storage_;
};

// One seed per test run, printed at start; ZANFOR_TEST_SEED replays a run.
uint32_t run_seed();

}  // namespace testing_support
