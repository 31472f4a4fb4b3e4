// SPDX-License-Identifier: BSD-2-Clause
// The sum of a run of samples, for the block means of scene-cut detection.
// One path per architecture's baseline instruction set (SSE2 on x86, NEON
// on AArch64), chosen when the library is built; the portable one is the
// oracle the tests compare them with.
#pragma once

#include <cstdint>

namespace zanfor::stream {

uint32_t sum_bytes_c(const uint8_t* samples, uint32_t count);

// This build's fastest path; the same result as sum_bytes_c.
uint32_t sum_bytes(const uint8_t* samples, uint32_t count);

}  // namespace zanfor::stream
