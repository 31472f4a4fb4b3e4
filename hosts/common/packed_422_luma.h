// SPDX-License-Identifier: BSD-2-Clause
/*
 * Packed 4:2:2 rows (YUY2 and YVYU: Y0 U Y1 V; UYVY: U Y0 V Y1) hold every
 * luma sample in every second byte, from byte luma_offset (0 or 1) of the
 * row. A host copies the luma into a plane of its own for the stream
 * library and writes it back; the chroma bytes are never written.
 */
#ifndef ZANFOR_PACKED_422_LUMA_H
#define ZANFOR_PACKED_422_LUMA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* plane[y * plane_stride + x] = luma sample x of packed row y. */
void zanfor_packed_luma_gather(const uint8_t *packed, size_t packed_stride, uint32_t luma_offset,
                               uint8_t *plane, size_t plane_stride, uint32_t width, uint32_t height);

/* The plane's samples written back over the luma bytes of the rows. */
void zanfor_packed_luma_scatter(uint8_t *packed, size_t packed_stride, uint32_t luma_offset,
                                const uint8_t *plane, size_t plane_stride, uint32_t width, uint32_t height);

#ifdef __cplusplus
}
#endif

#endif /* ZANFOR_PACKED_422_LUMA_H */
