// SPDX-License-Identifier: BSD-2-Clause
// This build's vector sum against the portable one: every length around
// the vector width, every alignment, and all-255 runs as long as a row.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sum_bytes.h"

namespace zanfor::stream {
namespace {

TEST(SumBytes, EqualsThePortableSum) {
    std::vector<uint8_t> samples(1920 + 64);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 131 + i / 7);
    for (uint32_t offset = 0; offset < 16; ++offset)
        for (uint32_t count = 0; count <= 70; ++count)
            ASSERT_EQ(sum_bytes(samples.data() + offset, count), sum_bytes_c(samples.data() + offset, count))
                << offset << "+" << count;
    const std::vector<uint8_t> white(1920, 255);
    EXPECT_EQ(sum_bytes(white.data(), 1920), 1920u * 255u);
    EXPECT_EQ(sum_bytes(white.data() + 3, 1917), 1917u * 255u);
}

}  // namespace
}  // namespace zanfor::stream
