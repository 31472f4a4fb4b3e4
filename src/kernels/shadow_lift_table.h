// SPDX-License-Identifier: BSD-2-Clause
// The fixed tone table of mode 2: lifts values 1..77 by up to 7 levels and
// leaves 0 and 78..255 as they are. Non-decreasing, never below its index.
#pragma once

#include <array>
#include <cstdint>

namespace zanfor {

inline constexpr std::array<uint8_t, 256> ShadowLiftTable = [] {
    constexpr uint8_t lifted[80] = {
        0,  2,  4,  6,  7,  9,  10, 11, 13, 14, 15, 16, 18, 19, 20, 21,  //
        22, 23, 24, 25, 26, 27, 28, 30, 31, 32, 33, 34, 35, 36, 37, 37,  //
        38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 50, 51, 52,  //
        53, 54, 55, 56, 57, 58, 58, 59, 60, 61, 62, 63, 64, 64, 65, 66,  //
        67, 68, 69, 69, 70, 71, 72, 73, 74, 74, 75, 76, 77, 78, 78, 79,
    };
    std::array<uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) table[i] = i < 80 ? lifted[i] : static_cast<uint8_t>(i);
    return table;
}();

}  // namespace zanfor
