// SPDX-License-Identifier: BSD-2-Clause
// The enhancement entry point: every check of the caller's arguments lives
// here, once, before any sample is touched.
#include "zanfor_rizazeridez.h"

#include "../kernels/black_stretch.h"
#include "../kernels/dark_curve.h"

extern "C" ZANFOR_API EnhanceStatus ZANFOR_CALL ContrastEnhanceInterface(uint8_t* base, uint32_t stride,
                                                                         uint32_t width, uint32_t height,
                                                                         EnhanceMode mode,
                                                                         EnhanceStrength strength) {
    // In this order; all unsigned, so a negative size counts as a huge one.
    if (base == nullptr) return ENHANCE_STATUS_REJECTED;
    if (width > ENHANCE_MAX_WIDTH) return ENHANCE_STATUS_REJECTED;
    if (height > ENHANCE_MAX_HEIGHT) return ENHANCE_STATUS_REJECTED;
    if (width < ENHANCE_MIN_WIDTH) return ENHANCE_STATUS_REJECTED;
    if (height < ENHANCE_MIN_HEIGHT) return ENHANCE_STATUS_REJECTED;
    if (stride < width) return ENHANCE_STATUS_REJECTED;
    // Only the low bytes of mode and strength count: 0x101 is mode 1.
    const auto algorithm = static_cast<uint8_t>(mode);
    const auto level = static_cast<uint8_t>(strength);
    if (algorithm != ENHANCE_MODE_BLACK_STRETCH && algorithm != ENHANCE_MODE_DARK_CURVE)
        return ENHANCE_STATUS_REJECTED;
    if (level > ENHANCE_STRENGTH_MAX) return ENHANCE_STATUS_REJECTED;

    if (level == 0) return ENHANCE_STATUS_OK;
    return algorithm == ENHANCE_MODE_DARK_CURVE
               ? zanfor::DarkCurveEnhance(base, stride, width, height, level)
               : zanfor::BlackStretchEnhance(base, stride, width, height, level);
}
