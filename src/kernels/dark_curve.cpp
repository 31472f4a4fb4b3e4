// SPDX-License-Identifier: BSD-2-Clause
#include "dark_curve.h"

namespace zanfor {

DarkCurveParams dark_curve_analyze(const KernelTable& kernels, Plane plane, uint8_t strength) {
    DarkCurveParams params{};
    params.brightness_sum = kernels.brightness_sum(plane);
    // The wide divisor uses the full height, so a height that is not a
    // multiple of 4 makes the mean come out a little low. Kept as it is:
    // the results of existing callers depend on it.
    params.divisor = is_wide(plane.width) ? 3 * brightness_blocks(plane.width) * plane.height
                                          : plane.width * plane.height;
    params.mean = params.brightness_sum / params.divisor;

    const auto g = static_cast<uint8_t>(params.mean + 1);  // a mean of 255 wraps to 0
    params.boost = static_cast<uint8_t>(uint32_t{g} * strength / 50);
    const uint32_t raised = uint32_t{g} + params.boost;
    params.threshold = static_cast<uint8_t>(raised > kMaxThreshold ? kMaxThreshold : raised);

    const DarkSampleStats dark = kernels.dark_stats(plane, params.threshold);
    params.dark_count = dark.count == 0 ? 1 : dark.count;
    params.dark_sum = dark.sum;

    // t = 0 leaves every sample as it is; the gain chain would divide by 0.
    params.gain = params.threshold == 0
                      ? int16_t{0}
                      : dark_curve_gain(params.dark_sum, params.dark_count, params.threshold, params.boost);
    return params;
}

void dark_curve_map(uint8_t threshold, int16_t gain, uint8_t map[256]) {
    for (unsigned p = 0; p < 256; ++p) map[p] = dark_curve_sample(static_cast<uint8_t>(p), threshold, gain);
}

uint8_t dark_curve_enhance(const KernelTable& kernels, uint8_t* base, uint32_t stride, uint32_t width,
                           uint32_t height, uint32_t strength) {
    if (base == nullptr) return 1;
    const Plane plane{base, stride, width, height};
    const DarkCurveParams params = dark_curve_analyze(kernels, plane, static_cast<uint8_t>(strength));
    if (params.threshold != 0) kernels.dark_curve_rewrite(plane, params.threshold, params.gain);
    return 0;
}

uint8_t DarkCurveEnhance(uint8_t* base, uint32_t stride, uint32_t width, uint32_t height, uint32_t strength) {
    return dark_curve_enhance(active_kernels(), base, stride, width, height, strength);
}

}  // namespace zanfor
