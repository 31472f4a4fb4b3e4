// SPDX-License-Identifier: BSD-2-Clause
// Mode 2's passes with NEON: counting passes (see black_level_search.h) by
// byte comparisons, a wide plane's grid samples picked out of 64 bytes by a
// de-interleaving load, and the per-call map applied by table look-ups (see
// map_lookup_neon.h).
#include <arm_neon.h>

#include "../black_stretch.h"
#include "map_lookup_neon.h"
#include "passes_neon.h"

namespace zanfor {
namespace {

// Counts of samples at or below kValues values, 16 samples at a time:
// byte counters, added into 32-bit lanes before any can wrap.
template <unsigned kValues>
class Counters {
  public:
    explicit Counters(const uint8_t* values) {
        for (unsigned i = 0; i < kValues; ++i) {
            value_[i] = vdupq_n_u8(values[i]);
            bytes_[i] = vdupq_n_u8(0);
            total_[i] = vdupq_n_u32(0);
        }
    }
    // Samples of 255 are never counted: every value is below 255.
    void add(uint8x16_t p) {
        // The comparison's 0xFF subtracted adds one.
        for (unsigned i = 0; i < kValues; ++i) bytes_[i] = vsubq_u8(bytes_[i], vcleq_u8(p, value_[i]));
    }
    void make_room(unsigned steps) {
        if (pending_.must_flush(steps)) flush();
    }
    void add_totals(uint32_t* counts) {
        flush();
        for (unsigned i = 0; i < kValues; ++i) counts[i] += vaddvq_u32(total_[i]);
    }

  private:
    void flush() {
        for (unsigned i = 0; i < kValues; ++i) {
            total_[i] = vpadalq_u16(total_[i], vpaddlq_u8(bytes_[i]));
            bytes_[i] = vdupq_n_u8(0);
        }
    }
    uint8x16_t value_[kValues], bytes_[kValues];
    uint32x4_t total_[kValues];
    PendingSteps pending_;
};

template <unsigned kValues>
struct CountAtMost {
    static void run(Plane plane, const uint8_t* values, uint32_t* counts);
};

template <unsigned kValues>
void CountAtMost<kValues>::run(Plane plane, const uint8_t* values, uint32_t* counts) {
    Counters<kValues> counters(values);
    for (unsigned i = 0; i < kValues; ++i) counts[i] = 0;
    const uint32_t width = plane.width;
    const bool wide = is_wide(width);
    const uint32_t step = wide ? kSparseStep : 1;
    for (uint32_t y = 0; y < plane.height; y += step) {
        const uint8_t* row = plane.row(y);
        counters.make_room(width / 16 + 1);
        uint32_t x = 0;
        if (wide) {
            // Bytes 0, 4, 8, ... of 64: the first register of a four-way
            // de-interleaving load.
            for (; x + 64 <= width; x += 64) counters.add(vld4q_u8(row + x).val[0]);
        } else {
            for (; x + 16 <= width; x += 16) counters.add(vld1q_u8(row + x));
            if (x + 8 <= width) {
                // The upper 8 bytes 255, which no value counts.
                counters.add(vcombine_u8(vld1_u8(row + x), vdup_n_u8(0xFF)));
                x += 8;
            }
        }
        count_rest<kValues>(row, x, width, step, values, counts);
    }
    counters.add_totals(counts);
}

}  // namespace

BlackLevelCounts black_level_search_neon(Plane plane) { return search_by_counting(plane, count_values<CountAtMost>, is_wide(plane.width) ? 4 : 2); }

void black_stretch_rewrite_neon(Plane plane, uint8_t black_level, uint16_t gain) {
    alignas(16) uint8_t map[256];
    black_stretch_map(black_level, gain, map);
    const MapTables tables = load_map(map);
    const uint32_t samples = rewrite_groups(plane.width) * kGroup;
    const uint32_t end16 = samples & ~15u;
    for (uint32_t y = 0; y < plane.height; ++y) {
        uint8_t* row = plane.row(y);
        for (uint32_t x = 0; x < end16; x += 16) vst1q_u8(row + x, look_up(tables, vld1q_u8(row + x)));
        if (end16 != samples) vst1_u8(row + end16, look_up(tables, vld1_u8(row + end16)));
    }
}

}  // namespace zanfor
