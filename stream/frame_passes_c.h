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

}  // namespace zanfor::stream
