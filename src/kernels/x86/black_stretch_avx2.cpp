// SPDX-License-Identifier: BSD-2-Clause
// Mode 2's rewrite with AVX2: the stretch in 16-bit lanes, then the shadow
// lift as five 16-entry byte shuffles; a step whose values all lie above the
// lift window skips the shuffles. The histogram is the SSE2 one: counting
// does not widen with the vectors.
#include <immintrin.h>

#include "../black_stretch.h"
#include "black_stretch_steps_avx2.h"
#include "passes_avx2.h"

namespace zanfor {

void black_stretch_rewrite_avx2(Plane plane, uint8_t black_level, uint16_t gain) {
    const __m256i level = _mm256_set1_epi8(static_cast<char>(black_level));
    const __m256i g = _mm256_set1_epi16(static_cast<short>(2 * gain));  // gain <= 197
    const LiftRows rows;
    rewrite_rows_avx2<false>(plane, [&](__m256i p) { return stretch_and_lift<true>(p, level, g, rows); });
}

}  // namespace zanfor
