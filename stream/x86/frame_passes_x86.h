// SPDX-License-Identifier: BSD-2-Clause
// The x86 frame passes, one set per instruction set.
#pragma once

#include "../frame_passes.h"

namespace zanfor::stream {

// The argument is pasted onto each name, so avx2 declares view_bytes_avx2, map_words_avx2 and so
// on, and the sets cannot drift apart in their signatures. A definition whose parameters differ
// from these still compiles, as a separate overload, and the mismatch shows up only at link time
// for callers of the declared one.
#define ZANFOR_STREAM_FRAME_PASSES(isa)                                                                          \
    void view_bytes_##isa(const uint8_t* src, uint32_t step, uint32_t count, const uint8_t* values, uint8_t* dst); \
    void view_words_##isa(const uint16_t* src, uint32_t step, uint32_t count, WordCoding coding,                \
                          const uint8_t* values, uint8_t* dst);                                                  \
    void average_bytes_##isa(const uint8_t* a, const uint8_t* b, uint32_t count, uint8_t* dst);                  \
    bool gate_mask_bytes_##isa(const uint8_t* row, uint32_t step, uint32_t count, uint32_t below,               \
                               uint8_t* mask);                                                                   \
    bool gate_mask_words_##isa(const uint16_t* row, uint32_t step, uint32_t count, uint32_t below,              \
                               uint8_t* mask);                                                                   \
    void map_bytes_##isa(uint8_t* row, uint32_t count, const ByteMapping& map, WrittenSamples written);              \
    void map_words_##isa(uint16_t* row, uint32_t count, const WordMap& map, WrittenSamples written);           \
    void map_band_bytes_##isa(uint8_t* first_row, uint32_t count, const ByteMapping& map, const GatedBand& band);  \
    void map_band_words_##isa(uint16_t* first_row, uint32_t count, const WordMap& map, const GatedBand& band);

// No semicolon follows, because the macro's last declaration brings its own. These are
// declarations only, so including them needs no special compiler flags; running an avx2 or avx512
// pass still needs a CPU that has those instructions. A further set must be added above the
// #undef.
ZANFOR_STREAM_FRAME_PASSES(sse2)
ZANFOR_STREAM_FRAME_PASSES(avx2)
ZANFOR_STREAM_FRAME_PASSES(avx512)

#undef ZANFOR_STREAM_FRAME_PASSES

}  // namespace zanfor::stream
