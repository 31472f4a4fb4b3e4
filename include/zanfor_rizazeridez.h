// SPDX-License-Identifier: BSD-2-Clause
/*
 * Zanfor_RizAzerIdez: in-place contrast enhancement of the 8-bit luma plane
 * of a decoded picture.
 *
 * The library keeps no state, allocates no memory, creates no thread and
 * reads no file, setting or environment variable. Every function may be
 * called from any thread at any time after the library is loaded; calls on
 * planes that share bytes must be serialised by the caller.
 */
#ifndef ZANFOR_RIZAZERIDEZ_H
#define ZANFOR_RIZAZERIDEZ_H

#include <stdint.h>

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(ZANFOR_BUILDING_LIBRARY)
#    define ZANFOR_API __declspec(dllexport)
#  else
#    define ZANFOR_API __declspec(dllimport)
#  endif
/* The caller removes the arguments, whatever the host's default convention. */
#  define ZANFOR_CALL __cdecl
#else
#  if defined(ZANFOR_BUILDING_LIBRARY) && defined(__GNUC__)
#    define ZANFOR_API __attribute__((visibility("default")))
#  else
#    define ZANFOR_API
#  endif
#  define ZANFOR_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result of every exported function: 0 = success, 1 = rejected or failed.
 * Only the low 8 bits are defined. */
typedef uint8_t EnhanceStatus;
#define ENHANCE_STATUS_OK ((EnhanceStatus)0)
#define ENHANCE_STATUS_REJECTED ((EnhanceStatus)1)

/* Algorithm selector. Only the low 8 bits are examined; 0x101 acts as 1. */
typedef uint32_t EnhanceMode;
#define ENHANCE_MODE_DARK_CURVE ((EnhanceMode)1)    /* deepen the shadows */
#define ENHANCE_MODE_BLACK_STRETCH ((EnhanceMode)2) /* stretch from black level */

/* Effect level 0 (no change) to 10. Only the low 8 bits are examined. */
typedef uint32_t EnhanceStrength;
#define ENHANCE_STRENGTH_MAX ((EnhanceStrength)10)

/* Accepted plane sizes, inclusive. Any stride >= width is accepted. */
#define ENHANCE_MIN_WIDTH 176u
#define ENHANCE_MAX_WIDTH 1920u
#define ENHANCE_MIN_HEIGHT 144u
#define ENHANCE_MAX_HEIGHT 1088u

/* A luma plane as a host usually holds it. ContrastEnhanceInterface takes its
 * four fields as four separate arguments. The sample at column x of row y is
 * base[y * stride + x]; 0 is black, 255 is white. */
typedef struct LumaPlane {
    uint8_t *base;
    uint32_t stride; /* bytes from the start of one row to the next */
    uint32_t width;  /* samples per row */
    uint32_t height; /* rows */
} LumaPlane;

/* Bytes that pp_GetVersion writes: 20 characters and a terminating zero. */
#define PP_VERSION_BUFFER_SIZE 21

/*
 * Enhances the contrast of a luma plane in place.
 *
 * Rejects the call with 1, without reading or writing any byte, when base is
 * null, width is outside 176..1920, height outside 144..1088 (all unsigned
 * 32-bit comparisons, so a negative size counts as huge), stride < width,
 * mode & 0xFF is neither 1 nor 2, or strength & 0xFF exceeds 10.
 * Returns 0 at once, touching nothing, when strength & 0xFF is 0.
 * Otherwise rewrites the plane with the chosen algorithm and returns 0.
 *
 * Reads only the width x height samples and writes only the first
 * 8 * floor(width / 8) samples of each row: the last width % 8 samples of a
 * row and the bytes between rows (stride - width) are never written. The
 * caller provides (height - 1) * stride + width readable and writable bytes
 * from base, at any alignment.
 */
ZANFOR_API EnhanceStatus ZANFOR_CALL ContrastEnhanceInterface(
    uint8_t *base, uint32_t stride, uint32_t width, uint32_t height,
    EnhanceMode mode, EnhanceStrength strength);

/*
 * Copies the library's version, 20 characters and a zero byte, into
 * buffer[0..20]. Nothing from buffer[21] on is written and the buffer's
 * previous content is not read. Returns 1 when buffer is null (nothing
 * written), otherwise 0.
 */
ZANFOR_API EnhanceStatus ZANFOR_CALL pp_GetVersion(char *buffer);

#ifdef __cplusplus
}
#endif

#endif /* ZANFOR_RIZAZERIDEZ_H */
