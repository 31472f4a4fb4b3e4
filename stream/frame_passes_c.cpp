// SPDX-License-Identifier: BSD-2-Clause
// The portable passes: the reference every vector path is tested against.
#include "frame_passes_c.h"

#include <cstring>

#include "stream_limits.h"

namespace zanfor::stream {

// Builds the 8-bit view, averages rows, judges mode 1's groups and writes maps, one sample at a
// time. The gate and the map loops are templates shared by bytes and words, with thin wrappers
// that fix the sample type. For a band, the gate first fills a mask from the first row, then the
// map runs over each row through that mask. The caller supplies all buffers except this mask,
// which lives on the stack.
void view_bytes_c(const uint8_t* src, uint32_t step, uint32_t count, const uint8_t* values, uint8_t* dst) {
    for (uint32_t i = 0; i < count; ++i) dst[i] = values[src[static_cast<std::size_t>(i) * step]];
}

void view_words_c(const uint16_t* src, uint32_t step, uint32_t count, WordCoding coding, const uint8_t* values,
                  uint8_t* dst) {
    // The index is widened before the multiplication, so i * step cannot wrap at 32 bits.
    for (uint32_t i = 0; i < count; ++i) dst[i] = values[coding.byte_of(src[static_cast<std::size_t>(i) * step])];
}

void average_bytes_c(const uint8_t* a, const uint8_t* b, uint32_t count, uint8_t* dst) {
    // Halves round up: 3 and 4 give 8 >> 1 = 4. The largest sum, 255 + 255 + 1 = 511, still halves
    // to 255, so the cast loses nothing.
    for (uint32_t i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>((a[i] + b[i] + 1u) >> 1);
}

namespace {

template <typename Sample>
bool gate_mask(const Sample* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask) {
    bool any = false;
    for (uint32_t first = 0; first < count; first += 8) {
        // The last group may hold fewer than 8 samples, and it is judged on those alone.
        const uint32_t last = first + 8 < count ? first + 8 : count;
        bool open = false;
        for (uint32_t i = first; i < last; ++i) open = open || row[static_cast<std::size_t>(i) * step] < below;
        // Each view sample spreads over step columns: with step 2 and count 11, the second group
        // holds samples 8 to 10 and fills mask bytes 16 to 21. Closed groups are written too, so
        // the mask needs no clearing beforehand.
        std::memset(mask + std::size_t{first} * step, open ? 0xFF : 0, std::size_t{last - first} * step);
        any = any || open;
    }
    return any;
}

}  // namespace

bool gate_mask_bytes_c(const uint8_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask) {
    return gate_mask(row, step, count, below, mask);
}

bool gate_mask_words_c(const uint16_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask) {
    return gate_mask(row, step, count, below, mask);
}

namespace {

template <typename Sample, typename Write>
void map_row(Sample* row, uint32_t count, WrittenSamples written, Write write) {
    // Ungated, each sample stands alone and a null mask selects them all. The mask is not read
    // when gated is set.
    if (!written.gated) {
        for (uint32_t i = 0; i < count; ++i)
            if (written.mask == nullptr || written.mask[i] != 0) row[i] = write(row[i]);
        return;
    }
    for (uint32_t first = 0; first < count; first += 8) {
        const uint32_t last = first + 8 < count ? first + 8 : count;
        bool open = false;
        // The whole group is judged before any of it is written, because the map works in place
        // and would change the values being compared. A below of 0 opens nothing, as samples are
        // unsigned.
        for (uint32_t i = first; i < last; ++i) open = open || row[i] < written.below;
        if (open)
            for (uint32_t i = first; i < last; ++i) row[i] = write(row[i]);
    }
}

}  // namespace

void map_bytes_c(uint8_t* row, uint32_t count, const ByteMapping& map, WrittenSamples written) {
    map_row(row, count, written, [&](uint8_t v) { return map.table[v]; });
}

void map_words_c(uint16_t* row, uint32_t count, const WordMap& map, WrittenSamples written) {
    map_row(row, count, written, [&](uint16_t w) { return map.word(w); });
}

namespace {

template <typename Sample, typename Mapping>
void band_through_mask(Sample* first_row, uint32_t count, const Mapping& map, const GatedBand& band,
                       bool (*gate)(const Sample*, uint32_t, uint32_t, uint32_t, uint8_t*),
                       void (*write)(Sample*, uint32_t, const Mapping&, WrittenSamples)) {
    // The band's columns, and up to step - 1 past a frame's edge where its
    // view's last sample falls.
    uint8_t mask[kGateMaskBytes];
    // The mask must be complete before the first row is mapped, since that row is both judged and
    // rewritten. When no group opens, the band is left without touching its rows.
    if (!gate(first_row, band.step, band.view_count, band.below, mask)) return;
    auto* row = reinterpret_cast<uint8_t*>(first_row);
    for (uint32_t r = 0; r < band.rows; ++r, row += band.stride)
        write(reinterpret_cast<Sample*>(row), count, map, WrittenSamples{mask, false, 0});
}

}  // namespace

void map_band_bytes_through_mask(uint8_t* first_row, uint32_t count, const ByteMapping& map, const GatedBand& band,
                                 GateMaskBytes gate, MapBytes write) {
    band_through_mask(first_row, count, map, band, gate, write);
}

void map_band_words_through_mask(uint16_t* first_row, uint32_t count, const WordMap& map, const GatedBand& band,
                                 GateMaskWords gate, MapWords write) {
    band_through_mask(first_row, count, map, band, gate, write);
}

void map_band_bytes_c(uint8_t* first_row, uint32_t count, const ByteMapping& map, const GatedBand& band) {
    map_band_bytes_through_mask(first_row, count, map, band, gate_mask_bytes_c, map_bytes_c);
}

void map_band_words_c(uint16_t* first_row, uint32_t count, const WordMap& map, const GatedBand& band) {
    map_band_words_through_mask(first_row, count, map, band, gate_mask_words_c, map_words_c);
}

}  // namespace zanfor::stream
