// SPDX-License-Identifier: BSD-2-Clause
// Building blocks of the AVX-512 passes: a 256-entry byte map applied with
// byte permutes, and the walk along a row in steps of 64 bytes with 32-, 16-
// and 8-byte steps at its end. A short step is zero-extended to 64 bytes, so
// every step runs the same code; the bytes past a short step are neither
// read nor written. Include only from files built with AVX-512 enabled.
#pragma once

#include "immintrin_avx512.h"

#include <cstdint>
#include <numeric>

namespace zanfor {
namespace {

// A 256-entry map in four registers. Each permute picks from 128 entries by
// the low seven bits of p; the top bit of p chooses between the two halves.
struct ByteMap512 {
    __m512i quarter[4];
    explicit ByteMap512(const uint8_t map[256]) {
        for (unsigned q = 0; q < 4; ++q) quarter[q] = _mm512_loadu_si512(map + 64 * q);
    }
};

// map[p] for every byte. With kUpperIdentity the map is known to keep every
// p >= 128 as it is, and the upper half is not looked up.
template <bool kUpperIdentity = false>
inline __m512i look_up(const ByteMap512& map, __m512i p) {
    const __m512i low = _mm512_permutex2var_epi8(map.quarter[0], p, map.quarter[1]);
    const __m512i high = kUpperIdentity ? p : _mm512_permutex2var_epi8(map.quarter[2], p, map.quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(p), low, high);
}

// `bytes` (64, 32, 16 or 8) bytes from at, zero-extended to 64. Loads and
// stores of the exact size: on the row ends they are faster than 64-byte
// ones masked down.
inline __m512i load_step(const uint8_t* at, unsigned bytes) {
    const __m512i zero = _mm512_setzero_si512();
    switch (bytes) {
        case 64: return _mm512_loadu_si512(at);
        case 32: return _mm512_inserti64x4(zero, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), 0);
        case 16: return _mm512_inserti32x4(zero, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), 0);
        default: return _mm512_inserti32x4(zero, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), 0);
    }
}

// Writes the groups of 8 of a step whose bit is set in groups; the others,
// and everything past the step, keep their bytes.
inline void store_step(uint8_t* at, unsigned bytes, __mmask8 groups, __m512i value) {
    switch (bytes) {
        case 64: _mm512_mask_storeu_epi64(at, groups, value); break;
        case 32: _mm256_mask_storeu_epi64(at, groups, _mm512_castsi512_si256(value)); break;
        case 16: _mm_mask_storeu_epi64(at, groups, _mm512_castsi512_si128(value)); break;
        default: _mm_mask_storeu_epi64(at, static_cast<__mmask8>(groups & 1), _mm512_castsi512_si128(value)); break;
    }
}

// Writes the whole step.
inline void store_step(uint8_t* at, unsigned bytes, __m512i value) {
    switch (bytes) {
        case 64: _mm512_storeu_si512(at, value); break;
        case 32: _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm512_castsi512_si256(value)); break;
        case 16: _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm512_castsi512_si128(value)); break;
        default: _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm512_castsi512_si128(value)); break;
    }
}

// Calls step(x, bytes) over [0, end): 64-byte steps, then at most one each
// of 32, 16 and 8 bytes (as far as `smallest` allows). Returns where the
// steps stopped; end minus that is less than `smallest`.
template <typename Step>
inline uint32_t walk_row(uint32_t end, unsigned smallest, Step step) {
    uint32_t x = 0;
    for (; x + 64 <= end; x += 64) step(x, 64u);
    for (unsigned bytes = 32; bytes >= smallest; bytes /= 2) {
        if (x + bytes <= end) {
            step(x, bytes);
            x += bytes;
        }
    }
    return x;
}

// Low 32 bits of the eight 64-bit lanes added; every sum here fits 32 bits.
// (Through memory, once per call: GCC 12's lane extraction intrinsics warn.)
inline uint32_t add_lanes(__m512i v) {
    alignas(64) uint64_t lanes[8];
    _mm512_store_si512(lanes, v);
    return static_cast<uint32_t>(std::accumulate(lanes, lanes + 8, uint64_t{0}));
}

}  // namespace
}  // namespace zanfor
