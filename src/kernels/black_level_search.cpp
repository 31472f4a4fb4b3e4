// SPDX-License-Identifier: BSD-2-Clause
#include "black_level_search.h"

namespace zanfor {

uint32_t estimated_sample_count(uint32_t width, uint32_t height) {
    return (width * height) >> (is_wide(width) ? 4 : 0);
}

uint32_t bright_sample_count(uint32_t dark_count, uint32_t width, uint32_t height) {
    const uint32_t estimate = estimated_sample_count(width, height);
    return estimate > dark_count ? estimate - dark_count : 0;
}

uint32_t needed_count(uint32_t dark_count, uint32_t width, uint32_t height) {
    // 1 + floor(0.048 * B), exactly; 6 * B can exceed 32 bits.
    return 1 + static_cast<uint32_t>(uint64_t{6} * bright_sample_count(dark_count, width, height) / 125);
}

BlackLevelCounts search_histogram(const uint32_t hist[256], uint32_t width, uint32_t height) {
    BlackLevelCounts counts{0, 255};
    for (unsigned v = 0; v < kFirstNonBlack; ++v) counts.dark_count += hist[v];
    const uint32_t needed = needed_count(counts.dark_count, width, height);
    uint32_t running = 0;
    for (unsigned v = kFirstNonBlack; v < 256; ++v) {
        running += hist[v];
        if (running >= needed) {
            counts.search_value = static_cast<uint8_t>(v);
            break;
        }
    }
    return counts;
}

BlackLevelCounts search_by_counting(Plane plane, CountPass count, unsigned per_pass) {
    // d lies in [low, high]: it is the first j in low..high - 1 whose count
    // reaches the target, or high when none does (high = 255 also stands
    // for "no value reaches N").
    unsigned low = kFirstNonBlack, high = 255;
    uint32_t dark_count = 0, target = 0;
    // At least D and one split in the first pass.
    per_pass = per_pass < 2 ? 2 : (per_pass > kMaxValuesPerPass ? kMaxValuesPerPass : per_pass);
    for (bool first = true; low < high; first = false) {
        uint8_t values[kMaxValuesPerPass] = {};
        unsigned used = 0;
        if (first) values[used++] = kFirstNonBlack - 1;
        // Splits that cut the candidates low..high into near-equal parts.
        const unsigned candidates = high - low + 1;
        const unsigned splits = per_pass - used < candidates - 1 ? per_pass - used : candidates - 1;
        const unsigned first_split = used;
        for (unsigned i = 1; i <= splits; ++i)
            values[used++] = static_cast<uint8_t>(low + i * candidates / (splits + 1) - 1);
        for (unsigned i = used; i < per_pass; ++i) values[i] = values[used - 1];

        uint32_t counts[kMaxValuesPerPass] = {};
        count(plane, values, per_pass, counts);
        if (first) {
            dark_count = counts[0];
            target = dark_count + needed_count(dark_count, plane.width, plane.height);
        }
        // Counts grow with the value: every split short of the target moves
        // the range up past it, the first one that reaches it caps it.
        for (unsigned i = first_split; i < used; ++i) {
            if (counts[i] >= target) {
                high = values[i];
                break;
            }
            low = values[i] + 1u;
        }
    }
    return {dark_count, static_cast<uint8_t>(high)};
}

}  // namespace zanfor
