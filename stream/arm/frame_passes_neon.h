// SPDX-License-Identifier: BSD-2-Clause
// The AArch64 frame passes.
#pragma once

#include "../frame_passes.h"

namespace zanfor::stream {

// Declares the AArch64 versions of the operations in FramePasses, with matching signatures so that
// their addresses can fill one of its tables. A frame is viewed and averaged first, then written
// through the map passes.
void view_bytes_neon(const uint8_t* src, uint32_t step, uint32_t count, const uint8_t* values, uint8_t* dst);
void view_words_neon(const uint16_t* src, uint32_t step, uint32_t count, WordCoding coding, const uint8_t* values,
                     uint8_t* dst);
void average_bytes_neon(const uint8_t* a, const uint8_t* b, uint32_t count, uint8_t* dst);
bool gate_mask_bytes_neon(const uint8_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask);
bool gate_mask_words_neon(const uint16_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask);
void map_bytes_neon(uint8_t* row, uint32_t count, const ByteMapping& map, WrittenSamples written);
void map_words_neon(uint16_t* row, uint32_t count, const WordMap& map, WrittenSamples written);
// Rewrites first_row and the rows below it in place, so the first row's gate has to be judged on
// samples not yet mapped.
void map_band_bytes_neon(uint8_t* first_row, uint32_t count, const ByteMapping& map, const GatedBand& band);
void map_band_words_neon(uint16_t* first_row, uint32_t count, const WordMap& map, const GatedBand& band);

}  // namespace zanfor::stream
