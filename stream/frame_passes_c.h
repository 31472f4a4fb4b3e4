// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame_passes.h"

namespace zanfor::stream {

void view_bytes_c(const uint8_t* src, uint32_t step, uint32_t count, const uint8_t* values, uint8_t* dst);
void view_words_c(const uint16_t* src, uint32_t step, uint32_t count, WordCoding coding, const uint8_t* values,
                  uint8_t* dst);
void average_bytes_c(const uint8_t* a, const uint8_t* b, uint32_t count, uint8_t* dst);
bool gate_mask_bytes_c(const uint8_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask);
bool gate_mask_words_c(const uint16_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask);
void map_bytes_c(uint8_t* row, uint32_t count, const ByteMapping& map, WrittenSamples written);
void map_words_c(uint16_t* row, uint32_t count, const WordMap& map, WrittenSamples written);
void map_band_bytes_c(uint8_t* first_row, uint32_t count, const ByteMapping& map, const GatedBand& band);
void map_band_words_c(uint16_t* first_row, uint32_t count, const WordMap& map, const GatedBand& band);

// A band in two passes, a path's gate into a mask of frame columns and its
// map through the mask row by row: the portable band, and the route of the
// paths and decimations without a one-pass band. Built here, outside the
// vector units, and handed their passes.
using GateMaskBytes = bool (*)(const uint8_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask);
using GateMaskWords = bool (*)(const uint16_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask);
using MapBytes = void (*)(uint8_t* row, uint32_t count, const ByteMapping& map, WrittenSamples written);
using MapWords = void (*)(uint16_t* row, uint32_t count, const WordMap& map, WrittenSamples written);
void map_band_bytes_through_mask(uint8_t* first_row, uint32_t count, const ByteMapping& map, const GatedBand& band,
                                 GateMaskBytes gate, MapBytes write);
void map_band_words_through_mask(uint16_t* first_row, uint32_t count, const WordMap& map, const GatedBand& band,
                                 GateMaskWords gate, MapWords write);

}  // namespace zanfor::stream
