// SPDX-License-Identifier: BSD-2-Clause
// Mode 2's statistics: D, the grid samples below 19, and d, the first value
// from 19 up at which the samples 19..d reach N (which depends on D). Found
// from a histogram, or exactly by counting the samples at or below a few
// values per pass and narrowing the range d can lie in: the running count
// the search compares with N is count(<= j) - D, so the counts at a handful
// of values fix d without the other 250 counters.
#pragma once

#include <cstdint>

#include "plane.h"

namespace zanfor {

struct BlackLevelCounts {
    uint32_t dark_count;   // D
    uint8_t search_value;  // d, 255 when no value reaches N
};

// N for a plane of this size with D dark samples: 1 + floor(0.048 * B),
// with B = E - D stopping at 0 rather than wrapping (E = width * height, or
// >> 4 when wide, is an estimate the grid's own count can exceed).
uint32_t estimated_sample_count(uint32_t width, uint32_t height);
uint32_t bright_sample_count(uint32_t dark_count, uint32_t width, uint32_t height);
uint32_t needed_count(uint32_t dark_count, uint32_t width, uint32_t height);

// D and d from a histogram of the grid.
BlackLevelCounts search_histogram(const uint32_t hist[256], uint32_t width, uint32_t height);

// Values one counting pass takes at a time: 2, 4 or 8. Fewer values cost
// less per pass and more passes: planes that stay in the cache take few,
// wide planes (whose grid is read from farther away) more.
inline constexpr unsigned kMaxValuesPerPass = 8;

// counts[i] = the number of grid samples <= values[i], for `count` values
// below 255.
using CountPass = void (*)(Plane plane, const uint8_t* values, unsigned count, uint32_t* counts);

// D and d by counting passes of `per_pass` values: D and splits of 19..255
// in the first pass, then splits of the range left, until one value is
// left (with 4 values per pass, four passes).
BlackLevelCounts search_by_counting(Plane plane, CountPass count, unsigned per_pass);

}  // namespace zanfor

namespace zanfor {
namespace {

// The samples a vector counting pass leaves over at the end of a row, one
// by one: every step-th sample from `from` to the end of the row.
template <unsigned kValues>
void count_rest(const uint8_t* row, uint32_t from, uint32_t width, uint32_t step, const uint8_t* values,
                uint32_t* counts) {
    for (uint32_t x = from; x < width; x += step)
        for (unsigned i = 0; i < kValues; ++i) counts[i] += row[x] <= values[i] ? 1u : 0u;
}

// A counting pass of 2, 4 or 8 values from a pass written for a fixed number.
template <template <unsigned> class Pass>
void count_values(Plane plane, const uint8_t* values, unsigned count, uint32_t* counts) {
    switch (count) {
        case 2: Pass<2>::run(plane, values, counts); break;
        case 4: Pass<4>::run(plane, values, counts); break;
        default: Pass<8>::run(plane, values, counts); break;
    }
}

// When byte counters must be added into wider ones: before a row of up to
// `steps` more additions, so that no byte counter passes 255.
class PendingSteps {
  public:
    // True when the counters must be emptied first.
    bool must_flush(unsigned steps) {
        if (pending_ + steps <= 255) {
            pending_ += steps;
            return false;
        }
        pending_ = steps;
        return true;
    }

  private:
    unsigned pending_ = 0;
};

}  // namespace
}  // namespace zanfor
