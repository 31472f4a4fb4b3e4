// SPDX-License-Identifier: BSD-2-Clause
#include "sum_bytes.h"

namespace zanfor::stream {

// Adds up samples in plain 32-bit arithmetic; a count of 0 reads nothing.
uint32_t sum_bytes_c(const uint8_t* samples, uint32_t count) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) sum += samples[i];
    return sum;
}

}  // namespace zanfor::stream
