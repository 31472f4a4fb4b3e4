// SPDX-License-Identifier: BSD-2-Clause
#include "black_stretch.h"

namespace zanfor {

BlackStretchParams black_stretch_params(const uint32_t hist[256], uint32_t width, uint32_t height,
                                        uint8_t strength) {
    BlackStretchParams params{};
    for (unsigned v = 0; v < kFirstNonBlack; ++v) params.dark_count += hist[v];

    // A wide plane's sample count is estimated, not counted, so the dark
    // count can exceed it; the bright count then stops at 0 rather than
    // wrapping to a count near 2^32.
    params.estimate = (width * height) >> (is_wide(width) ? 4 : 0);
    params.bright_count = params.estimate > params.dark_count ? params.estimate - params.dark_count : 0;
    // 1 + floor(0.048 * B), exactly; 6 * B can exceed 32 bits.
    params.needed = 1 + static_cast<uint32_t>(uint64_t{6} * params.bright_count / 125);

    params.search_value = 255;
    uint32_t running = 0;
    for (unsigned v = kFirstNonBlack; v < 256; ++v) {
        running += hist[v];
        if (running >= params.needed) {
            params.search_value = static_cast<uint8_t>(v);
            break;
        }
    }

    const uint32_t lift = (uint32_t{params.search_value} - kFirstNonBlack) * strength / 10;
    const auto level = static_cast<uint8_t>(kFirstNonBlack + lift);
    params.black_level = level > kMaxBlackLevel ? kMaxBlackLevel : level;
    params.gain = static_cast<uint16_t>(255u * 128u / (255u - params.black_level));
    return params;
}

BlackStretchParams black_stretch_analyze(const KernelTable& kernels, Plane plane, uint8_t strength) {
    uint32_t hist[256] = {};
    kernels.histogram(plane, hist);
    return black_stretch_params(hist, plane.width, plane.height, strength);
}

void black_stretch_map(uint8_t black_level, uint16_t gain, uint8_t map[256]) {
    for (unsigned p = 0; p < 256; ++p) map[p] = black_stretch_sample(static_cast<uint8_t>(p), black_level, gain);
}

uint8_t black_stretch_enhance(const KernelTable& kernels, uint8_t* base, uint32_t stride, uint32_t width,
                              uint32_t height, uint32_t strength) {
    if (base == nullptr) return 1;
    const Plane plane{base, stride, width, height};
    const BlackStretchParams params = black_stretch_analyze(kernels, plane, static_cast<uint8_t>(strength));
    kernels.black_stretch_rewrite(plane, params.black_level, params.gain);
    return 0;
}

uint8_t BlackStretchEnhance(uint8_t* base, uint32_t stride, uint32_t width, uint32_t height, uint32_t strength) {
    return black_stretch_enhance(active_kernels(), base, stride, width, height, strength);
}

}  // namespace zanfor
