// SPDX-License-Identifier: BSD-2-Clause
// Every call on a plane that touches an inaccessible page at either end: a
// read or write of one byte outside the extent crashes the test, so passing
// is the proof that none happens. The bytes inside the extent must match the
// model, which leaves row pads and each row's last width % 8 samples alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <random>
#include <vector>

#include "support/guard_page_plane.h"
#include "support/guarded_plane.h"
#include "support/reference_model.h"
#include "zanfor_rizazeridez.h"

namespace {

using testing_support::GuardedEnd;
using testing_support::GuardPagePlane;

struct Shape {
    uint32_t width, height, stride;
};

// Smallest and largest planes, both sides of the grid switch at 352, widths
// that are not multiples of 8 or 48, heights that are not multiples of 4,
// stride equal to the width and larger.
constexpr Shape kShapes[] = {
    {176, 144, 176},   {176, 145, 183},   {352, 147, 352},   {353, 145, 353},   {353, 150, 416},
    {1917, 1087, 1917}, {1917, 146, 1931}, {1920, 1088, 1920}, {1920, 1087, 2048},
};

constexpr uint32_t kStrengths[] = {1, 5, 10};

TEST(GuardPages, EveryModeAndShapeStaysInsideTheExtent) {
    if (!testing_support::guard_pages_supported()) GTEST_SKIP() << "no guard pages on this platform";
    std::mt19937 rng(testing_support::run_seed());
    for (const Shape& shape : kShapes) {
        for (const GuardedEnd end : {GuardedEnd::kLeading, GuardedEnd::kTrailing}) {
            GuardPagePlane plane(shape.width, shape.height, shape.stride, end);
            ASSERT_TRUE(plane.valid());
            for (const uint32_t mode : {1u, 2u}) {
                for (const uint32_t strength : kStrengths) {
                    SCOPED_TRACE(testing::Message() << shape.width << "x" << shape.height << " stride "
                                                    << shape.stride << (end == GuardedEnd::kLeading ? " leading" : " trailing")
                                                    << " mode " << mode << " strength " << strength);
                    // Darker and brighter planes, so that gates open and close.
                    const auto high = static_cast<uint32_t>(40 + rng() % 216);
                    for (std::size_t i = 0; i < plane.extent(); ++i)
                        plane.base()[i] = static_cast<uint8_t>(rng() % (high + 1));
                    std::vector<uint8_t> expected(plane.base(), plane.base() + plane.extent());
                    ASSERT_EQ(model::enhance(expected.data(), shape.stride, shape.width, shape.height, mode, strength), 0);

                    ASSERT_EQ(ContrastEnhanceInterface(plane.base(), shape.stride, shape.width, shape.height, mode,
                                                       strength),
                              0);
                    EXPECT_EQ(std::memcmp(plane.base(), expected.data(), plane.extent()), 0);
                    EXPECT_EQ(plane.first_changed_slack(), std::nullopt);
                }
            }
        }
    }
}

TEST(GuardPages, RejectedCallsReadNothing) {
    if (!testing_support::guard_pages_supported()) GTEST_SKIP() << "no guard pages on this platform";
    // A valid-looking extent is mapped, but every call has one bad argument:
    // nothing may be read, so even a one-byte plane is enough.
    GuardPagePlane plane(1, GuardedEnd::kTrailing);
    ASSERT_TRUE(plane.valid());
    plane.base()[0] = 0x5A;
    const struct {
        uint32_t stride, width, height, mode, strength;
    } calls[] = {
        {176, 175, 144, 1, 5}, {176, 176, 143, 2, 5}, {175, 176, 144, 1, 5}, {176, 176, 144, 3, 5},
        {176, 176, 144, 1, 11}, {0xFFFFFFFF, 0xFFFFFFFF, 144, 2, 5}, {176, 176, 144, 2, 0x100},
    };
    for (const auto& call : calls) {
        EXPECT_EQ(ContrastEnhanceInterface(plane.base(), call.stride, call.width, call.height, call.mode, call.strength),
                  call.strength == 0x100 ? 0 : 1);
    }
    EXPECT_EQ(plane.base()[0], 0x5A);
    EXPECT_EQ(plane.first_changed_slack(), std::nullopt);
}

// The checks themselves: a changed byte of slack or of a margin or pad is
// found and named by its offset from the base.
TEST(GuardPages, ChangedSlackIsReportedWhereItLies) {
    if (!testing_support::guard_pages_supported()) GTEST_SKIP() << "no guard pages on this platform";
    GuardPagePlane leading(1000, GuardedEnd::kLeading);
    ASSERT_TRUE(leading.valid());
    leading.base()[1000 + 7] ^= 1;
    leading.base()[1000 + 9] ^= 1;
    EXPECT_EQ(leading.first_changed_slack(), std::optional<std::ptrdiff_t>(1007));

    GuardPagePlane trailing(1000, GuardedEnd::kTrailing);
    ASSERT_TRUE(trailing.valid());
    trailing.base()[-3] ^= 0x80;
    EXPECT_EQ(trailing.first_changed_slack(), std::optional<std::ptrdiff_t>(-3));

    // A region reused for another plane checks the new window only.
    testing_support::GuardPageRegion region(8192);
    ASSERT_TRUE(region.valid());
    uint8_t* base = region.place(100, GuardedEnd::kTrailing);
    ASSERT_NE(base, nullptr);
    base[100 - 1] = 0;  // the plane's own last byte
    EXPECT_EQ(region.first_changed_slack(), std::nullopt);
    base = region.place(5000, GuardedEnd::kLeading);
    base[5000] ^= 1;
    EXPECT_EQ(region.first_changed_slack(), std::optional<std::ptrdiff_t>(5000));
}

TEST(GuardPages, ChangedMarginOrPadIsReportedWhereItLies) {
    testing_support::GuardedPlane plane(176, 144, 180);
    EXPECT_TRUE(plane.guards_intact());
    plane.base()[176 + 2] ^= 1;  // the pad after the first row
    const testing::AssertionResult pad = plane.guards_intact();
    EXPECT_FALSE(pad);
    EXPECT_NE(std::string(pad.message()).find("byte 178 from the base"), std::string::npos) << pad.message();
    plane.base()[176 + 2] ^= 1;
    plane.base()[-1] ^= 1;
    const testing::AssertionResult margin = plane.guards_intact();
    EXPECT_NE(std::string(margin.message()).find("byte -1 from the base"), std::string::npos) << margin.message();
}

#if GTEST_HAS_DEATH_TEST
// The guard itself: touching the byte just outside either end must crash,
// otherwise the test above proves nothing.
TEST(GuardPagesDeathTest, ByteOutsideTheExtentIsInaccessible) {
    if (!testing_support::guard_pages_supported()) GTEST_SKIP() << "no guard pages on this platform";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GuardPagePlane plane(4000, GuardedEnd::kLeading);
            *static_cast<volatile uint8_t*>(plane.base() - 1) = 0;
        },
        "");
    EXPECT_DEATH(
        {
            GuardPagePlane plane(4000, GuardedEnd::kTrailing);
            *static_cast<volatile uint8_t*>(plane.base() + plane.extent()) = 0;
        },
        "");
}
#endif

}  // namespace
