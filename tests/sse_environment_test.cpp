// SPDX-License-Identifier: BSD-2-Clause
// The SSE control and status register on every x86 platform, Windows
// included, where the C library's environment functions may handle only the
// x87 unit: a caller's unmasked exceptions must not fire inside a call, and
// the caller's flags and masks must come back as they were.
#include <gtest/gtest.h>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <xmmintrin.h>

#include "support/reference_model.h"
#include "support/statistics_plane.h"

namespace {

constexpr unsigned kFlagBits = 0x3F;           // IE DE ZE OE UE PE
constexpr unsigned kDivideByZeroMask = 0x200;  // ZM

TEST(SseEnvironment, UnmaskedDivideByZeroDoesNotFireAndMxcsrIsRestored) {
    // A dark mean exactly in the middle of 0..t: the gain chain divides by 0.
    auto middle = testing_support::plane_with_statistics({1, 62, 1000, 32 * 1000});
    ASSERT_TRUE(middle);
    testing_support::GuardedPlane plane = *middle;
    testing_support::GuardedPlane expected = *middle;
    model::enhance(expected.base(), 176, 176, 144, 1, 1);

    const unsigned saved = _mm_getcsr();
    const unsigned caller = (saved & ~kFlagBits & ~kDivideByZeroMask) | 0x20;  // PE already raised
    _mm_setcsr(caller);
    const uint8_t status = plane.enhance(1, 1);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(after, caller);
    EXPECT_EQ(plane.bytes(), expected.bytes());
}

}  // namespace
#endif
