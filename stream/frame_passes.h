// SPDX-License-Identifier: BSD-2-Clause
// The stream layer's own per-sample passes over frames the library cannot
// take (deeper samples, larger frames, limited range, interlace): building
// the 8-bit view a frame is judged from, finding the groups mode 1 opens,
// and writing the map. One table per instruction set, chosen from the
// kernels' CPU features like the library's own passes; every path gives
// the bytes of the scalar one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel_table.h"
#include "sample_coding.h"

namespace zanfor::stream {

// What map_bytes writes: a table, and when the table is the library's map
// of one mode (full range), that mode's parameters, so that a path without
// fast table look-ups may compute it instead.
struct ByteMapping {
    const uint8_t* table;
    uint32_t mode;  // 1: dark curve (level t, gain in 1/65536); 2: black stretch (level L, gain G in 1/128); 0: table only
    uint8_t level;
    int32_t gain;
};

// Which samples of a row a map pass writes: all of them; those whose mask
// byte is 0xFF (the others are 0; the mask is built once per band of rows
// that share mode 1's groups); or, gated, those in the groups of 8 from
// the row's start that hold a sample below `below` (compared as stored),
// the library's gate on the row itself.
struct WrittenSamples {
    const uint8_t* mask = nullptr;
    bool gated = false;
    uint32_t below = 0;

    // The same from sample i on (i a multiple of 8 when gated).
    WrittenSamples from(uint32_t i) const { return WrittenSamples{mask != nullptr ? mask + i : nullptr, gated, below}; }
};

// Mode 1 on a decimated frame: a band of rows that share one row of the
// view (its first), whose gate decides every row's groups. Group g holds
// view samples 8g to 8g + 7 (below view_count, read in the first row at
// (8g + i) * step) and covers frame columns 8g step to 8g step + 8 step - 1.
struct GatedBand {
    std::size_t stride;   // bytes from one row to the next
    uint32_t rows;        // 1 to step: a band the frame's bottom cuts is shorter
    uint32_t step;        // k
    uint32_t view_count;  // groups of 8 of them span at most kGateMaskBytes
    uint32_t below;

    // The same from frame column i on (i a multiple of 8 step).
    GatedBand from(uint32_t i) const { return GatedBand{stride, rows, step, view_count - i / step, below}; }
};

struct FramePasses {
    const char* name;

    // dst[i] = values[src[i * step]], i < count.
    void (*view_bytes)(const uint8_t* src, uint32_t step, uint32_t count, const uint8_t* values, uint8_t* dst);
    // dst[i] = values[coding.byte_of(src[i * step])], i < count.
    void (*view_words)(const uint16_t* src, uint32_t step, uint32_t count, WordCoding coding,
                       const uint8_t* values, uint8_t* dst);
    // dst[i] = (a[i] + b[i] + 1) >> 1; dst may be a.
    void (*average_bytes)(const uint8_t* a, const uint8_t* b, uint32_t count, uint8_t* dst);

    // Mode 1's gate on one row of the view: view group g (samples 8g to
    // 8g + 7 below count, read at (8g + i) * step) opens when one of them
    // is below `below`. Writes mask[x] = 0xFF for the frame columns
    // x < step * count whose view sample x / step is in an open group, else
    // 0; returns whether any group opened.
    bool (*gate_mask_bytes)(const uint8_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask);
    // The same on words, compared as they are stored.
    bool (*gate_mask_words)(const uint16_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask);

    // row[i] = map.table[row[i]] for the samples i < count written selects;
    // the others are left as they are (some paths store them back unchanged).
    void (*map_bytes)(uint8_t* row, uint32_t count, const ByteMapping& map, WrittenSamples written);
    // row[i] = map.word(row[i]), likewise.
    void (*map_words)(uint16_t* row, uint32_t count, const WordMap& map, WrittenSamples written);

    // Every row of the band: row[x] = map.table[row[x]] for the columns
    // x < count (at most step * view_count) in the groups the first row's
    // gate opens, as gate_mask_bytes and map_bytes through its mask.
    void (*map_band_bytes)(uint8_t* first_row, uint32_t count, const ByteMapping& map, const GatedBand& band);
    // The same on words.
    void (*map_band_words)(uint16_t* first_row, uint32_t count, const WordMap& map, const GatedBand& band);
};

const FramePasses& scalar_frame_passes();

// Every table of this build with the CPU features it needs, scalar first,
// in order of preference.
struct FramePassPath {
    const FramePasses* passes;
    uint32_t required;
};
std::span<const FramePassPath> compiled_frame_pass_paths();

// The last path whose features are all in `features`.
const FramePasses& frame_passes_for(uint32_t features);

// The path of the running CPU.
const FramePasses& active_frame_passes();

}  // namespace zanfor::stream
