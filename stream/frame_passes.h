// SPDX-License-Identifier: BSD-2-Clause
// The stream layer's own per-sample passes over frames the library cannot
// take (deeper samples, larger frames, limited range, interlace): building
// the 8-bit view a frame is judged from, finding the groups mode 1 opens,
// and writing the map. One table per instruction set, chosen from the
// kernels' CPU features like the library's own passes; every path gives
// the bytes of the scalar one.
#pragma once

#include <cstdint>
#include <span>

#include "kernel_table.h"
#include "sample_coding.h"

namespace zanfor::stream {

struct FramePasses {
    const char* name;

    // dst[i] = values[src[i * step]], i < count.
    void (*view_bytes)(const uint8_t* src, uint32_t step, uint32_t count, const uint8_t* values, uint8_t* dst);
    // dst[i] = values[coding.byte_of(src[i * step])], i < count.
    void (*view_words)(const uint16_t* src, uint32_t step, uint32_t count, WordCoding coding,
                       const uint8_t* values, uint8_t* dst);
    // dst[i] = (a[i] + b[i] + 1) >> 1; dst may be a.
    void (*average_bytes)(const uint8_t* a, const uint8_t* b, uint32_t count, uint8_t* dst);

    // open[g] = 1 when one of the samples (8g + i) * step, i < 8 and
    // 8g + i < count, is below `below`, else 0; for g < ceil(count / 8).
    void (*open_groups_bytes)(const uint8_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* open);
    // The same on words, compared as they are stored.
    void (*open_groups_words)(const uint16_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* open);

    // row[i] = map[row[i]], i < count.
    void (*map_bytes)(uint8_t* row, uint32_t count, const uint8_t* map);
    // row[i] = map.word(row[i]), i < count.
    void (*map_words)(uint16_t* row, uint32_t count, const WordMap& map);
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
