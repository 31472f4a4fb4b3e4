// SPDX-License-Identifier: BSD-2-Clause
// The value a C caller stored in an enum field. C++ may assume that an
// enum holds only the values its enumerators span, so a stray value is read
// as the integer it is before it is checked.
#pragma once

#include <cstdint>
#include <cstring>

namespace zanfor::stream {

template <typename Enum>
uint32_t stored_value(const Enum& field) {
    static_assert(sizeof(Enum) == sizeof(uint32_t));
    uint32_t value;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

}  // namespace zanfor::stream
