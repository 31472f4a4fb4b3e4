// SPDX-License-Identifier: BSD-2-Clause
// Histogram counting for the wide planes of the SSE2 path (where it beats
// the counting passes of black_level_search.h). Consecutive samples of a
// picture often repeat a value, and counting them into one table makes each
// increment wait for the previous one to be stored; spreading neighbouring
// samples over several tables lets the increments overlap. Samples are read
// eight at a time as one 64-bit word; the order of counting does not matter.
#pragma once

#include <cstdint>
#include <cstring>

#include "plane.h"

namespace zanfor {
namespace {

template <unsigned kTables>
void count_histogram(Plane plane, uint32_t hist[256]) {
    static_assert(kTables == 1 || kTables == 2 || kTables == 4 || kTables == 8);
    uint32_t spread[kTables][256];
    std::memset(spread, 0, sizeof spread);
    uint32_t* tables[8];
    for (unsigned i = 0; i < 8; ++i) tables[i] = spread[i % kTables];

    const uint32_t width = plane.width;
    if (!is_wide(width)) {
        for (uint32_t y = 0; y < plane.height; ++y) {
            const uint8_t* row = plane.row(y);
            uint32_t x = 0;
            for (; x + 8 <= width; x += 8) {
                uint64_t word;
                std::memcpy(&word, row + x, sizeof word);
                for (unsigned j = 0; j < 8; ++j) ++tables[j][(word >> (8 * j)) & 0xFF];
            }
            for (; x < width; ++x) ++tables[0][row[x]];
        }
    } else {
        // Every fourth column: two grid samples per 8-byte word.
        for (uint32_t y = 0; y < plane.height; y += kSparseStep) {
            const uint8_t* row = plane.row(y);
            uint32_t x = 0;
            for (; x + 16 <= width; x += 16) {
                uint64_t low, high;
                std::memcpy(&low, row + x, sizeof low);
                std::memcpy(&high, row + x + 8, sizeof high);
                ++tables[0][low & 0xFF];
                ++tables[1][(low >> 32) & 0xFF];
                ++tables[2][high & 0xFF];
                ++tables[3][(high >> 32) & 0xFF];
            }
            for (; x < width; x += kSparseStep) ++tables[0][row[x]];
        }
    }

    for (unsigned v = 0; v < 256; ++v) {
        uint32_t total = 0;
        for (unsigned i = 0; i < kTables; ++i) total += spread[i][v];
        hist[v] += total;
    }
}

}  // namespace
}  // namespace zanfor
