// SPDX-License-Identifier: BSD-2-Clause
// Builds 176 x 144 planes with chosen mode-1 statistics, for the cases that
// random planes almost never hit: a gain chain on a rounding edge, or a dark
// mean exactly in the middle of 0..t.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "guarded_plane.h"

namespace testing_support {

struct DarkCurveTarget {
    uint8_t strength;
    uint32_t mean;
    uint32_t dark_count;
    uint32_t dark_sum;
};

// A plane whose mean and dark statistics are the target's, or nothing when
// no plane of 176 x 144 has them.
std::optional<GuardedPlane> plane_with_statistics(const DarkCurveTarget& target);

// floor(W) in exact rational arithmetic, for comparison with the rounded chain.
int64_t exact_gain_floor(uint32_t sum, uint32_t count, uint32_t threshold, uint32_t boost);

// Targets whose double-precision chain truncates to a different gain than
// exact arithmetic does: the chain sits just below a whole number.
std::vector<DarkCurveTarget> rounding_edge_targets(std::size_t how_many);

}  // namespace testing_support
