// SPDX-License-Identifier: BSD-2-Clause
// Architectures without a vector path of their own.
#include "sum_bytes.h"

namespace zanfor::stream {

uint32_t sum_bytes(const uint8_t* samples, uint32_t count) { return sum_bytes_c(samples, count); }

}  // namespace zanfor::stream
