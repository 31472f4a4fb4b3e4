// SPDX-License-Identifier: BSD-2-Clause
#include "black_stretch.h"

namespace zanfor {

// Derives a black level and gain from a plane's dark-sample statistics, then rewrites the plane in
// place with them. The passes over the samples come from a KernelTable, while the parameter
// arithmetic here is shared by every path. Analysis has to finish before the rewrite, which
// overwrites the samples it reads.
BlackStretchParams black_stretch_params(BlackLevelCounts counts, uint32_t width, uint32_t height, uint8_t strength) {
    BlackStretchParams params{};
    params.dark_count = counts.dark_count;
    params.estimate = estimated_sample_count(width, height);
    // A wide plane's sample count is estimated, not counted, so the dark
    // count can exceed it; the bright count then stops at 0 rather than
    // wrapping to a count near 2^32.
    params.bright_count = bright_sample_count(counts.dark_count, width, height);
    params.needed = needed_count(counts.dark_count, width, height);
    params.search_value = counts.search_value;

    // Strength counts in tenths of the distance from 19 to the search value: 49 at strength 5
    // lifts by 30 * 5 / 10 = 15, giving level 34.
    const uint32_t lift = (uint32_t{params.search_value} - kFirstNonBlack) * strength / 10;
    const auto level = static_cast<uint8_t>(kFirstNonBlack + lift);
    params.black_level = level > kMaxBlackLevel ? kMaxBlackLevel : level;
    // Rounding down keeps (255 - L) * gain within 32640, so the table index after >> 7 never
    // passes 255; level 34 gives 32640 / 221 = 147.
    params.gain = static_cast<uint16_t>(255u * 128u / (255u - params.black_level));
    return params;
}

BlackStretchParams black_stretch_analyze(const KernelTable& kernels, Plane plane, uint8_t strength) {
    return black_stretch_params(kernels.black_level_search(plane), plane.width, plane.height, strength);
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
