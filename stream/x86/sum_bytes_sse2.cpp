// SPDX-License-Identifier: BSD-2-Clause
// SSE2, the x86 baseline: a sum of absolute differences against zero adds
// 16 samples into two 64-bit lanes at once.
#include <emmintrin.h>

#include "sum_bytes.h"

namespace zanfor::stream {

uint32_t sum_bytes(const uint8_t* samples, uint32_t count) {
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = zero;
    uint32_t i = 0;
    // Four blocks a step: the loop's own work would otherwise match the sums'.
    for (; i + 64 <= count; i += 64) {
        const auto* at = reinterpret_cast<const __m128i*>(samples + i);
        const __m128i pair0 = _mm_add_epi64(_mm_sad_epu8(_mm_loadu_si128(at), zero),
                                            _mm_sad_epu8(_mm_loadu_si128(at + 1), zero));
        const __m128i pair1 = _mm_add_epi64(_mm_sad_epu8(_mm_loadu_si128(at + 2), zero),
                                            _mm_sad_epu8(_mm_loadu_si128(at + 3), zero));
        lanes = _mm_add_epi64(lanes, _mm_add_epi64(pair0, pair1));
    }
    for (; i + 16 <= count; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        lanes = _mm_add_epi64(lanes, _mm_sad_epu8(block, zero));
    }
    // Each lane holds at most 255 * 8 per block: far below 2^32 for a row.
    const auto low = static_cast<uint32_t>(_mm_cvtsi128_si32(lanes));
    const auto high = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(lanes, 8)));
    return low + high + (i < count ? sum_bytes_c(samples + i, count - i) : 0u);
}

}  // namespace zanfor::stream
