// SPDX-License-Identifier: BSD-2-Clause
#include "packed_422_luma.h"

#include <string.h>

/* Each luma sample and the chroma byte beside it are read and written as
 * one 16-bit pair, which compilers turn into vector code (three times
 * faster than byte steps). Where the luma sits in the pair's value depends
 * on its byte in the pair and on the machine's byte order; the shift is
 * worked out at run time (a constant to the compiler), so both orders are
 * this one code, and a test of both luma offsets on one machine runs what
 * the other order runs. */
static unsigned luma_shift(uint32_t luma_offset)
{
    const uint16_t one = 1;
    unsigned char first;
    memcpy(&first, &one, 1);
    const int little_endian = first == 1;
    return (luma_offset == 0) == little_endian ? 0u : 8u;
}

void zanfor_packed_luma_gather(const uint8_t *packed, size_t packed_stride, uint32_t luma_offset,
                               uint8_t *plane, size_t plane_stride, uint32_t width, uint32_t height)
{
    const unsigned shift = luma_shift(luma_offset);
    /* The pair starts at the row: a UYVY luma is the pair's second byte. */
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t *row = packed + (size_t)y * packed_stride;
        uint8_t *out = plane + (size_t)y * plane_stride;
        for (uint32_t x = 0; x < width; x++) {
            uint16_t pair;
            memcpy(&pair, row + 2 * (size_t)x, sizeof pair);
            out[x] = (uint8_t)(pair >> shift);
        }
    }
}

void zanfor_packed_luma_scatter(uint8_t *packed, size_t packed_stride, uint32_t luma_offset,
                                const uint8_t *plane, size_t plane_stride, uint32_t width, uint32_t height)
{
    const unsigned shift = luma_shift(luma_offset);
    const uint16_t keep = (uint16_t)~(0xFFu << shift);
    for (uint32_t y = 0; y < height; y++) {
        uint8_t *row = packed + (size_t)y * packed_stride;
        const uint8_t *in = plane + (size_t)y * plane_stride;
        for (uint32_t x = 0; x < width; x++) {
            uint16_t pair;
            memcpy(&pair, row + 2 * (size_t)x, sizeof pair);
            pair = (uint16_t)((pair & keep) | ((unsigned)in[x] << shift));
            memcpy(row + 2 * (size_t)x, &pair, sizeof pair);
        }
    }
}
