// SPDX-License-Identifier: BSD-2-Clause
// The portable passes: the reference every vector path is tested against.
#include "frame_passes_c.h"

namespace zanfor::stream {

void view_bytes_c(const uint8_t* src, uint32_t step, uint32_t count, const uint8_t* values, uint8_t* dst) {
    for (uint32_t i = 0; i < count; ++i) dst[i] = values[src[static_cast<std::size_t>(i) * step]];
}

void view_words_c(const uint16_t* src, uint32_t step, uint32_t count, WordCoding coding, const uint8_t* values,
                  uint8_t* dst) {
    for (uint32_t i = 0; i < count; ++i) dst[i] = values[coding.byte_of(src[static_cast<std::size_t>(i) * step])];
}

void average_bytes_c(const uint8_t* a, const uint8_t* b, uint32_t count, uint8_t* dst) {
    for (uint32_t i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>((a[i] + b[i] + 1u) >> 1);
}

namespace {

template <typename Sample>
void open_groups(const Sample* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* open) {
    for (uint32_t first = 0, g = 0; first < count; first += 8, ++g) {
        const uint32_t last = first + 8 < count ? first + 8 : count;
        uint8_t any = 0;
        for (uint32_t i = first; i < last; ++i) any |= row[static_cast<std::size_t>(i) * step] < below ? 1 : 0;
        open[g] = any;
    }
}

}  // namespace

void open_groups_bytes_c(const uint8_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* open) {
    open_groups(row, step, count, below, open);
}

void open_groups_words_c(const uint16_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* open) {
    open_groups(row, step, count, below, open);
}

void map_bytes_c(uint8_t* row, uint32_t count, const uint8_t* map) {
    for (uint32_t i = 0; i < count; ++i) row[i] = map[row[i]];
}

void map_words_c(uint16_t* row, uint32_t count, const WordMap& map) {
    for (uint32_t i = 0; i < count; ++i) row[i] = map.word(row[i]);
}

}  // namespace zanfor::stream
