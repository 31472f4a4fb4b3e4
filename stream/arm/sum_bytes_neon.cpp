// SPDX-License-Identifier: BSD-2-Clause
// NEON, the AArch64 baseline: pairwise widening adds of 16 samples.
#include <arm_neon.h>

#include "sum_bytes.h"

namespace zanfor::stream {

uint32_t sum_bytes(const uint8_t* samples, uint32_t count) {
    uint32x4_t lanes = vdupq_n_u32(0);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) lanes = vpadalq_u16(lanes, vpaddlq_u8(vld1q_u8(samples + i)));
    return vaddvq_u32(lanes) + sum_bytes_c(samples + i, count - i);
}

}  // namespace zanfor::stream
