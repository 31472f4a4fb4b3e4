// SPDX-License-Identifier: BSD-2-Clause
// The block medians of cut detection: the value of rank kCells / 2, as
// nth_element gives it, on distinct, tied and random block changes; and
// the contrast gate at its edge, judged the same once a thumbnail's
// contrast is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

#include "scene_cut.h"

namespace zanfor::stream {
namespace {

constexpr uint32_t kCells = Thumbnail::kCells;

int32_t rank_middle(std::array<int32_t, kCells> cells) {
    std::nth_element(cells.begin(), cells.begin() + kCells / 2, cells.end());
    return cells[kCells / 2];
}

TEST(SceneCut, OverallChangeIsTheMiddleRankOfTheBlockChanges) {
    std::mt19937 random(20);
    const auto fill = [&](int kind, uint32_t i) -> int32_t {
        switch (kind) {
            case 0: return static_cast<int32_t>((i * 29) % kCells);                 // distinct, shuffled
            case 1: return i % 2 == 0 ? 1 : 2;                                      // half and half
            case 2: return i < 30 ? -7 : 9;                                         // one value mostly
            case 3: return 5;                                                       // all alike
            case 4: return i < 20 ? 8000 : i < 28 ? 1 : -100;                       // far apart, few between
            default: return static_cast<int32_t>(random() % 64) - 32;               // random, many ties
        }
    };
    for (int kind = 0; kind < 6 + 20; ++kind) {
        SCOPED_TRACE(kind);
        Thumbnail before, after;
        for (uint32_t i = 0; i < kCells; ++i) {
            before.cells[i] = static_cast<int32_t>(random() % 4000);
            after.cells[i] = before.cells[i] + fill(kind, i);
        }
        std::array<int32_t, kCells> change;
        for (uint32_t i = 0; i < kCells; ++i) change[i] = after.cells[i] - before.cells[i];
        EXPECT_EQ(compare_thumbnails(before, after).overall, rank_middle(change));
    }
}

// A busy picture (blocks alternately 0 and 2 D: contrast 2 D) whose blocks
// change by -S, 0 or +S (no overall change, structure S): a cut exactly
// when 2 S reaches the contrast, and the same answer when the thumbnails
// have already met a cut test (their contrasts kept) or come the other way.
TEST(SceneCut, StructureIsACutFromHalfTheContrastOnKeptOrNot) {
    struct Case {
        int32_t half_contrast, structure;
        bool cut;
    };
    for (const Case c : {Case{100, 100, true}, Case{100, 99, false}, Case{200, 100, false}, Case{200, 200, true}}) {
        SCOPED_TRACE(testing::Message() << c.half_contrast << " " << c.structure);
        Thumbnail before, after;
        for (uint32_t i = 0; i < kCells; ++i) {
            before.cells[i] = i % 2 == 0 ? 0 : 2 * c.half_contrast;
            after.cells[i] = before.cells[i] + std::array<int32_t, 3>{-c.structure, 0, c.structure}[i % 3];
        }
        EXPECT_EQ(compare_thumbnails(before, after).cut, c.cut);
        EXPECT_EQ(compare_thumbnails(before, after).cut, c.cut);
        EXPECT_EQ(compare_thumbnails(after, before).cut, c.cut);
    }
}

}  // namespace
}  // namespace zanfor::stream
