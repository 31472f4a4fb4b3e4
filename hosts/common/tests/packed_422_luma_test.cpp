// SPDX-License-Identifier: BSD-2-Clause
// The packed 4:2:2 luma copy against the formats' definition, byte by byte:
// both luma offsets (YUY2/YVYU and UYVY, which on this machine are also the
// two byte orders of the pair code), odd widths, padded strides on both
// sides; the chroma bytes and the padding are never written.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "packed_422_luma.h"

namespace {

// Each Layout is one run of a parameterised test that checks the copy in both directions on the
// same packed buffer. Random packed bytes are gathered into a plane, then a second random plane is
// scattered back over them. Both results are compared over the whole buffer, row padding included,
// and the first mismatch ends the run, so scatter is reached only after gather has passed.
struct Layout {
    uint32_t width, height, luma_offset;
    size_t packed_padding, plane_padding;
};

void PrintTo(const Layout& l, std::ostream* out) {
    *out << l.width << "x" << l.height << " luma at byte " << l.luma_offset << ", padding " << l.packed_padding
         << " (packed) and " << l.plane_padding << " (plane)";
}

class PackedLuma : public testing::TestWithParam<Layout> {};

TEST_P(PackedLuma, GatherAndScatterTouchOnlyTheLumaBytes) {
    const Layout l = GetParam();
    // Strides are in bytes, two per packed pixel: width 355 with paddings 6 and 3 gives 716 here
    // and 358 for the plane.
    const size_t packed_stride = 2 * size_t{l.width} + l.packed_padding;
    const size_t plane_stride = l.width + l.plane_padding;
    // Seeded from the layout alone, so a failing case repeats with the same bytes.
    std::mt19937 random(l.width * 7919u + l.luma_offset);
    std::vector<uint8_t> packed(packed_stride * l.height);
    for (auto& byte : packed) byte = static_cast<uint8_t>(random());

    // The 0x99 fill marks bytes gather must leave alone; the loop below expects it from column
    // width onwards.
    std::vector<uint8_t> plane(plane_stride * l.height, 0x99);
    zanfor_packed_luma_gather(packed.data(), packed_stride, l.luma_offset, plane.data(), plane_stride, l.width,
                              l.height);
    for (uint32_t y = 0; y < l.height; ++y)
        for (size_t x = 0; x < plane_stride; ++x) {
            const uint8_t expected = x < l.width ? packed[y * packed_stride + 2 * x + l.luma_offset] : 0x99;
            ASSERT_EQ(plane[y * plane_stride + x], expected) << "gather, row " << y << " column " << x;
        }

    // Fresh values, because scattering the gathered plane would restore what packed already holds
    // and a scatter that did nothing would pass.
    std::vector<uint8_t> written(plane.size());
    for (auto& byte : written) byte = static_cast<uint8_t>(random());
    // Copied before the scatter, so every byte not replaced below must keep its old value.
    std::vector<uint8_t> expected = packed;
    for (uint32_t y = 0; y < l.height; ++y)
        for (uint32_t x = 0; x < l.width; ++x)
            expected[y * packed_stride + 2 * size_t{x} + l.luma_offset] = written[y * plane_stride + x];
    zanfor_packed_luma_scatter(packed.data(), packed_stride, l.luma_offset, written.data(), plane_stride, l.width,
                               l.height);
    for (size_t i = 0; i < packed.size(); ++i)
        ASSERT_EQ(packed[i], expected[i]) << "scatter, row " << i / packed_stride << " byte " << i % packed_stride;
}

// Width 355 is odd and leaves 3 over after 22 groups of 16. In the 1x2 layout at offset 1 without
// packed padding, the luma is bytes 1 and 3 of 4, ending exactly at the buffer's end.
INSTANTIATE_TEST_SUITE_P(Layouts, PackedLuma,
                         testing::Values(Layout{176, 3, 0, 0, 0}, Layout{176, 3, 1, 0, 0}, Layout{355, 4, 0, 6, 3},
                                         Layout{355, 4, 1, 6, 3}, Layout{1, 2, 0, 2, 1}, Layout{1, 2, 1, 0, 5},
                                         Layout{1920, 2, 1, 64, 0}));

}  // namespace
