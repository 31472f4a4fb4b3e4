// SPDX-License-Identifier: BSD-2-Clause
// The shadow-lift table as a sum of steps. Its lift, table[v] - v, is 0 at
// both ends of the window 0..79 and changes by 1 at a few values, so
// lift(v) = (number of rises at or below v) - (number of falls at or below v).
// Vector paths without a byte shuffle evaluate it with one comparison per step.
#pragma once

#include <array>
#include <cstdint>

#include "shadow_lift_table.h"

namespace zanfor {

// Every v from here up keeps its value.
inline constexpr unsigned kShadowLiftWindow = 80;

struct ShadowLiftSteps {
    std::array<uint8_t, 16> rises;  // values where the lift grows by 1 (repeated for larger steps)
    std::array<uint8_t, 16> falls;  // values where it shrinks by 1
    unsigned rise_count;
    unsigned fall_count;
};

inline constexpr ShadowLiftSteps kShadowLiftSteps = [] {
    ShadowLiftSteps steps{};
    int previous = 0;
    for (unsigned v = 1; v <= kShadowLiftWindow; ++v) {
        const int lift = v < kShadowLiftWindow ? ShadowLiftTable[v] - static_cast<int>(v) : 0;
        for (; previous < lift; ++previous) steps.rises[steps.rise_count++] = static_cast<uint8_t>(v);
        for (; previous > lift; --previous) steps.falls[steps.fall_count++] = static_cast<uint8_t>(v);
    }
    return steps;
}();

// The lift of values 0..79, in five rows of 16 for byte shuffles.
inline constexpr std::array<uint8_t, kShadowLiftWindow> kShadowLift = [] {
    std::array<uint8_t, kShadowLiftWindow> lift{};
    for (unsigned v = 0; v < kShadowLiftWindow; ++v) lift[v] = static_cast<uint8_t>(ShadowLiftTable[v] - v);
    return lift;
}();

}  // namespace zanfor
