// SPDX-License-Identifier: BSD-2-Clause
// The entry point's checks, the low-byte rule for mode and strength, and
// what a rejected or empty call leaves behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/guarded_plane.h"
#include "zanfor_rizazeridez.h"

namespace {

using testing_support::GuardedPlane;

// One row of the table. The fields are filled by position, and stride comes before width to match
// the argument order of the entry point. Mode and strength keep their full 32 bits, so a value
// such as 0x101 reaches the call uncut.
struct Call {
    const char* name;
    bool null_base;
    uint32_t stride, width, height, mode, strength;
    uint8_t expected;
};

// Rows that use this as the width pass it as the stride too, so the stride is not shorter than the
// width and the width's range alone must cause the rejection.
constexpr uint32_t kMinus1 = 0xFFFFFFFFu;

// Every call below fits in a 1920 x 1088 plane with a stride of 2048, or is
// rejected before any byte of it is read.
const Call kCalls[] = {
    {"smallest plane", false, 176, 176, 144, 1, 5, 0},
    {"largest plane", false, 1920, 1920, 1088, 2, 5, 0},
    {"width 175", false, 176, 175, 144, 1, 5, 1},
    {"width 1921", false, 1921, 1921, 144, 1, 5, 1},
    {"height 143", false, 176, 176, 143, 1, 5, 1},
    {"height 1089", false, 176, 176, 1089, 1, 5, 1},
    {"width -1", false, kMinus1, kMinus1, 144, 1, 5, 1},
    {"height -1", false, 176, 176, kMinus1, 1, 5, 1},
    {"stride = width", false, 200, 200, 150, 2, 3, 0},
    {"stride = width - 1", false, 199, 200, 150, 2, 3, 1},
    {"stride 2048 for 1920", false, 2048, 1920, 1088, 1, 3, 0},
    {"null base", true, 176, 176, 144, 1, 5, 1},
    {"mode 0", false, 176, 176, 144, 0, 5, 1},
    {"mode 3", false, 176, 176, 144, 3, 5, 1},
    {"mode 255", false, 176, 176, 144, 255, 5, 1},
    {"mode 0x100", false, 176, 176, 144, 0x100, 5, 1},
    {"mode 0x101", false, 176, 176, 144, 0x101, 5, 0},
    {"mode 0x102", false, 176, 176, 144, 0x102, 5, 0},
    {"mode 0xFFFFFF01", false, 176, 176, 144, 0xFFFFFF01u, 5, 0},
    {"strength 11", false, 176, 176, 144, 1, 11, 1},
    {"strength 255", false, 176, 176, 144, 2, 255, 1},
    {"strength 0x10A", false, 176, 176, 144, 1, 0x10A, 0},
    {"strength 0x100", false, 176, 176, 144, 1, 0x100, 0},
    {"strength 0", false, 176, 176, 144, 2, 0, 0},
    {"strength 0, null base", true, 176, 176, 144, 1, 0, 1},
    {"strength 0, width 175", false, 176, 175, 144, 1, 0, 1},
    {"strength 0, height 1089", false, 176, 176, 1089, 1, 0, 1},
    {"strength 0, short stride", false, 175, 176, 144, 1, 0, 1},
    {"strength 0, mode 3", false, 176, 176, 144, 3, 0, 1},
};

TEST(EntryPoint, ChecksEveryArgumentAndLeavesRejectedPlanesUntouched) {
    std::mt19937 rng(testing_support::run_seed());
    // One plane sized for the largest row serves the whole table. A call with a smaller stride
    // lays its rows across this plane's samples and pads alike: 176 x 144 at stride 176 covers the
    // first 25344 bytes.
    GuardedPlane plane(1920, 1088, 2048);
    for (const Call& call : kCalls) {
        SCOPED_TRACE(call.name);
        plane.fill_random(rng);
        // Taken afresh for each row, after the fill, because accepted calls before it have
        // rewritten parts of the same buffer.
        const std::vector<uint8_t> before = plane.bytes();
        uint8_t* base = call.null_base ? nullptr : plane.base();
        const uint8_t status =
            ContrastEnhanceInterface(base, call.stride, call.width, call.height, call.mode, call.strength);
        EXPECT_EQ(status, call.expected);
        // Status 0 does not always mean a rewrite: strength 0x100 has low byte 0, so the call
        // succeeds and must still change nothing. Strength 0x10A has low byte 10 and is left out
        // of this comparison.
        if (status != 0 || (call.strength & 0xFF) == 0) {
            EXPECT_EQ(plane.bytes(), before) << "buffer changed";
        }
    }
}

TEST(EntryPoint, HighBitsOfModeAndStrengthAreIgnored) {
    std::mt19937 rng(testing_support::run_seed());
    struct Pair {
        uint32_t mode_low, strength_low, mode_wide, strength_wide;
    };
    // Each wide value shares its low byte with the narrow one: 0xABCD02 ends in 0x02, mode 2, and
    // 0x7700004 ends in 0x04, strength 4.
    for (const Pair pair : {Pair{1, 10, 0x101, 0x10A}, Pair{2, 10, 0x102, 0x10A}, Pair{2, 4, 0xABCD02, 0x7700004}}) {
        GuardedPlane low(353, 150, 360), wide(353, 150, 360);
        low.fill_random(rng, 0, 140);
        // Copied before either call, since the enhancement works in place. Both planes have the
        // same geometry, so their whole buffers can be compared afterwards.
        wide.fill([&](uint32_t x, uint32_t y) { return low.at(x, y); });
        ASSERT_EQ(low.enhance(pair.mode_low, pair.strength_low), 0);
        ASSERT_EQ(wide.enhance(pair.mode_wide, pair.strength_wide), 0);
        EXPECT_EQ(low.bytes(), wide.bytes());
        EXPECT_NE(low.bytes(), GuardedPlane(353, 150, 360).bytes());
    }
}

TEST(EntryPoint, WideStrideIsAccepted) {
    // Width 177 in a stride of 200: 23 pad bytes after every row, and one
    // trailing sample (177 mod 8) that the rewrite never reaches.
    std::mt19937 rng(testing_support::run_seed());
    for (uint32_t mode : {1u, 2u}) {
        GuardedPlane plane(177, 144, 200);
        plane.fill_random(rng, 20, 120);
        std::vector<uint8_t> last_column;
        // Column 176 is the first past the 22 full groups of 8 (0 to 175). It is saved now because
        // the call overwrites the plane.
        for (uint32_t y = 0; y < 144; ++y) last_column.push_back(plane.at(176, y));
        ASSERT_EQ(plane.enhance(mode, 10), 0);
        EXPECT_TRUE(plane.guards_intact());
        for (uint32_t y = 0; y < 144; ++y) EXPECT_EQ(plane.at(176, y), last_column[y]);
    }
}

TEST(EntryPoint, SameCallOnTwoCopiesGivesTheSameBytes) {
    std::mt19937 rng(testing_support::run_seed());
    for (uint32_t mode : {1u, 2u}) {
        GuardedPlane first(720, 576, 736), second(720, 576, 736);
        first.fill_random(rng);
        // The second plane has its own buffer, so a result that depended on the address or on
        // state left by the first call would show as a difference.
        second.fill([&](uint32_t x, uint32_t y) { return first.at(x, y); });
        ASSERT_EQ(first.enhance(mode, 7), 0);
        ASSERT_EQ(second.enhance(mode, 7), 0);
        EXPECT_EQ(first.bytes(), second.bytes());
    }
}

TEST(VersionQuery, WritesTwentyCharactersAndAZero) {
    EXPECT_EQ(pp_GetVersion(nullptr), 1);

    // With a single prefill, a stray write of that same value would go unseen. A missing
    // terminator, for one, is hidden by 0x00 but not by 0xA5.
    for (const uint8_t prefill : {uint8_t{0x00}, uint8_t{0xA5}, uint8_t{'x'}}) {
        for (std::size_t misalign = 0; misalign < 8; ++misalign) {
            // At the largest offset the text and its zero end at byte 27, which leaves 36 bytes
            // behind them to reveal an overrun.
            std::vector<char> buffer(64, static_cast<char>(prefill));
            char* target = buffer.data() + misalign;
            ASSERT_EQ(pp_GetVersion(target), 0);
            EXPECT_EQ(std::string(target), "ZOLTV200R008B02D011S");
            EXPECT_EQ(target[20], '\0');
            for (std::size_t i = 0; i < buffer.size(); ++i) {
                // Skips the 20 characters and the zero. At offset 3 those are bytes 3 to 23, so 0
                // to 2 and 24 to 63 must still hold the prefill.
                if (i >= misalign && i < misalign + 21) continue;
                // The cast matters where char is signed: 0xA5 would otherwise read as -91 and
                // never equal 165.
                EXPECT_EQ(static_cast<uint8_t>(buffer[i]), prefill) << "byte " << i << " written";
            }
        }
    }
}

}  // namespace
