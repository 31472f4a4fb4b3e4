// SPDX-License-Identifier: BSD-2-Clause
// NEON, the AArch64 baseline: 16 samples a step. A 256-entry map is four
// 64-entry table lookups (an index past a table reads 0, so the four add
// up to the one entry); every-other-sample views come from de-interleaving
// loads; mode 1's bands of 8-bit rows at k = 2 are written in one pass.
// Row ends and decimations by 3 to 5 take the portable loop.
#include <arm_neon.h>

#include <cstddef>
#include <cstring>

#include "../frame_passes_c.h"
#include "frame_passes_neon.h"

namespace zanfor::stream {

namespace {

// Maps 16 bytes at once through a 256-entry table. The constructor copies the 256 entries into
// registers, so map must point to at least that many, and a later change to the source table is
// not seen. Building one costs four 64-byte loads, so the passes do it once per call, ahead of
// their loops.
struct TableMap {
    uint8x16x4_t quarter[4];
    explicit TableMap(const uint8_t* map) {
        for (unsigned q = 0; q < 4; ++q) quarter[q] = vld1q_u8_x4(map + 64 * q);
    }
    // Lowers the index by 64 before each further quarter, wrapping modulo 256, so exactly one
    // quarter sees an index below 64. For v = 130 the indices are 130, 66, 2 and 194: only quarter
    // 2 answers, with its entry 2, which is map[130]. The other three give 0, so OR keeps the
    // entry unchanged.
    uint8x16_t look_up(uint8x16_t v) const {
        const uint8x16_t sixty_four = vdupq_n_u8(64);
        uint8x16_t sum = vqtbl4q_u8(quarter[0], v);
        uint8x16_t index = v;
        for (unsigned q = 1; q < 4; ++q) {
            index = vsubq_u8(index, sixty_four);
            sum = vorrq_u8(sum, vqtbl4q_u8(quarter[q], index));
        }
        return sum;
    }
};

// Source elements touched by loading this many view samples. At step 2 the de-interleaving load
// also reads the skipped element after the last sample, hence 2 * samples.
constexpr uint32_t reach(uint32_t step, uint32_t samples) { return step == 1 ? samples : 2 * samples; }

// True when a vector step at view sample i stays inside the view and its load stays inside the
// source, which is only taken to reach the last sample, at (count - 1) * step. With step 2, 16
// samples and count 16, the load needs 32 elements but 31 are there, so the tail loop takes them;
// count 17 gives 33 and passes. The first test must stay first: it fails for count 0 before count
// - 1 can wrap.
inline bool fits(uint32_t i, uint32_t count, uint32_t step, uint32_t samples) {
    return i + samples <= count && std::size_t{i} * step + reach(step, samples) <= std::size_t{count - 1} * step + 1;
}

// Handles steps 1 and 2 only; any other step would be read as 2, so callers send larger ones to
// the portable loops first.
inline uint8x16_t view_bytes_at(const uint8_t* src, uint32_t step, uint32_t i) {
    if (step == 1) return vld1q_u8(src + i);
    return vld2q_u8(src + 2 * std::size_t{i}).val[0];
}

inline uint16x8_t view_words_at(const uint16_t* src, uint32_t step, uint32_t i) {
    if (step == 1) return vld1q_u16(src + i);
    return vld2q_u16(src + 2 * std::size_t{i}).val[0];
}

// Reduces words to the 8-bit index used for the table. The shift counts are negative because vshlq
// shifts right for those. Clamping has to come before the narrowing, which keeps just the low
// byte: with largest 1023 and a total shift of 2, a word of 1024 would otherwise become 256 and
// narrow to 0 instead of 255.
inline uint8x16_t judged_of(uint16x8_t a, uint16x8_t b, WordCoding coding) {
    const uint16x8_t largest = vdupq_n_u16(coding.largest);
    const int16x8_t right = vdupq_n_s16(static_cast<int16_t>(-static_cast<int>(coding.low_bits + coding.shift)));
    return vcombine_u8(vmovn_u16(vshlq_u16(vminq_u16(a, largest), right)),
                       vmovn_u16(vshlq_u16(vminq_u16(b, largest), right)));
}

}  // namespace

void view_bytes_neon(const uint8_t* src, uint32_t step, uint32_t count, const uint8_t* values, uint8_t* dst) {
    if (step > 2) return view_bytes_c(src, step, count, values, dst);
    const TableMap map(values);
    uint32_t i = 0;
    for (; fits(i, count, step, 16); i += 16) vst1q_u8(dst + i, map.look_up(view_bytes_at(src, step, i)));
    // The source advances by i * step but the output by i, as dst is packed. At step 2 this call
    // has at least one sample left, because fits refuses a load that would end past the last one.
    view_bytes_c(src + std::size_t{i} * step, step, count - i, values, dst + i);
}

void view_words_neon(const uint16_t* src, uint32_t step, uint32_t count, WordCoding coding, const uint8_t* values,
                     uint8_t* dst) {
    if (step > 2) return view_words_c(src, step, count, coding, values, dst);
    const TableMap map(values);
    uint32_t i = 0;
    // Asking for 16 samples covers both 8-word loads below: at step 2 the second ends at element 2
    // * i + 32, just where reach puts it.
    for (; fits(i, count, step, 16); i += 16) {
        const uint8x16_t q = judged_of(view_words_at(src, step, i), view_words_at(src, step, i + 8), coding);
        vst1q_u8(dst + i, map.look_up(q));
    }
    view_words_c(src + std::size_t{i} * step, step, count - i, coding, values, dst + i);
}

void average_bytes_neon(const uint8_t* a, const uint8_t* b, uint32_t count, uint8_t* dst) {
    uint32_t i = 0;
    // The rounding average goes up on halves and cannot overflow: 1 and 2 give 2, 255 and 255 give
    // 255.
    for (; i + 16 <= count; i += 16) vst1q_u8(dst + i, vrhaddq_u8(vld1q_u8(a + i), vld1q_u8(b + i)));
    average_bytes_c(a + i, b + i, count - i, dst + i);
}

bool gate_mask_bytes_neon(const uint8_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask) {
    // A limit above 255 does not fit the byte compare; cut to 8 bits, 256 would become 0 and open
    // nothing.
    if (step > 2 || below > 255) return gate_mask_bytes_c(row, step, count, below, mask);
    const uint8x16_t limit = vdupq_n_u8(static_cast<uint8_t>(below));
    bool any = false;
    uint32_t i = 0;
    for (; fits(i, count, step, 16); i += 16) {
        // Each 64-bit lane is one group of 8: not zero where one is below.
        const uint64x2_t lower = vreinterpretq_u64_u8(vcltq_u8(view_bytes_at(row, step, i), limit));
        // The lane number of vgetq_lane must be a compile-time constant, hence the choice between
        // two calls.
        for (uint32_t g = 0; g < 2; ++g) {
            const bool open = (g == 0 ? vgetq_lane_u64(lower, 0) : vgetq_lane_u64(lower, 1)) != 0;
            // The mask has one byte per source sample, not per view sample, so a group fills 8 *
            // step bytes: at step 2, i = 16 and g = 1 it is bytes 48 to 63.
            std::memset(mask + (std::size_t{i} + 8 * g) * step, open ? 0xFF : 0, std::size_t{8} * step);
            any = any || open;
        }
    }
    // Runs before the OR on purpose: written inside any || ..., it would be skipped once a group
    // had opened, leaving the end of the mask unset.
    const bool tail = gate_mask_bytes_c(row + std::size_t{i} * step, step, count - i, below, mask + std::size_t{i} * step);
    return any || tail;
}

bool gate_mask_words_neon(const uint16_t* row, uint32_t step, uint32_t count, uint32_t below, uint8_t* mask) {
    if (step > 2 || below > 0xFFFF) return gate_mask_words_c(row, step, count, below, mask);
    const uint16x8_t limit = vdupq_n_u16(static_cast<uint16_t>(below));
    bool any = false;
    uint32_t i = 0;
    for (; fits(i, count, step, 8); i += 8) {
        // Eight words are one whole group, so a single maximum over the compare decides it.
        const bool open = vmaxvq_u16(vcltq_u16(view_words_at(row, step, i), limit)) != 0;
        std::memset(mask + std::size_t{i} * step, open ? 0xFF : 0, std::size_t{8} * step);
        any = any || open;
    }
    const bool tail = gate_mask_words_c(row + std::size_t{i} * step, step, count - i, below, mask + std::size_t{i} * step);
    return any || tail;
}

void map_bytes_neon(uint8_t* row, uint32_t count, const ByteMapping& map, WrittenSamples written) {
    if (written.gated) return map_bytes_c(row, count, map, written);
    const TableMap lookup(map.table);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const uint8x16_t mask = written.mask == nullptr ? vdupq_n_u8(0xFF) : vld1q_u8(written.mask + i);
        // A step with nothing selected is neither looked up nor stored. Otherwise all 16 bytes are
        // stored, the unselected ones with the value just read.
        if (vmaxvq_u8(mask) == 0) continue;
        const uint8x16_t p = vld1q_u8(row + i);
        vst1q_u8(row + i, vbslq_u8(mask, lookup.look_up(p), p));
    }
    map_bytes_c(row + i, count - i, map, written.from(i));
}

// Interpolates between two table entries. The clamped word without its low bits, v, splits into
// index q and remainder r, and the result is (low[q] << shift) + r * (next[q] - low[q]). With
// shift 2, entries 10 and 12 and r = 3 that is 40 + 6 = 46.
void map_words_neon(uint16_t* row, uint32_t count, const WordMap& map, WrittenSamples written) {
    if (written.gated) return map_words_c(row, count, map, written);
    const TableMap lo_map(map.low.data()), hi_map(map.next.data());
    const WordCoding& c = map.coding;
    const uint16x8_t largest = vdupq_n_u16(c.largest);
    const uint16x8_t lowest = vdupq_n_u16(static_cast<uint16_t>(map.lowest));
    const uint16x8_t highest = vdupq_n_u16(static_cast<uint16_t>(map.highest));
    const uint16x8_t fraction = vdupq_n_u16(static_cast<uint16_t>((1u << c.shift) - 1u));
    const int16x8_t right_low = vdupq_n_s16(static_cast<int16_t>(-static_cast<int>(c.low_bits)));
    const int16x8_t left_low = vdupq_n_s16(static_cast<int16_t>(c.low_bits));
    const int16x8_t right = vdupq_n_s16(static_cast<int16_t>(-static_cast<int>(c.shift)));
    const int16x8_t left = vdupq_n_s16(static_cast<int16_t>(c.shift));
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const uint8x16_t mask = written.mask == nullptr ? vdupq_n_u8(0xFF) : vld1q_u8(written.mask + i);
        if (vmaxvq_u8(mask) == 0) continue;
        // Mask bytes 0xFF or 0, widened with their sign to words.
        const uint16x8_t mask0 = vreinterpretq_u16_s16(vmovl_s8(vreinterpret_s8_u8(vget_low_u8(mask))));
        const uint16x8_t mask1 = vreinterpretq_u16_s16(vmovl_s8(vreinterpret_s8_u8(vget_high_u8(mask))));
        const uint16x8_t w0 = vld1q_u16(row + i), w1 = vld1q_u16(row + i + 8);
        const uint16x8_t v0 = vshlq_u16(vminq_u16(w0, largest), right_low);
        const uint16x8_t v1 = vshlq_u16(vminq_u16(w1, largest), right_low);
        const uint16x8_t q0 = vshlq_u16(v0, right), q1 = vshlq_u16(v1, right);
        const uint8x16_t q = vcombine_u8(vmovn_u16(q0), vmovn_u16(q1));
        const uint8x16_t lo = lo_map.look_up(q), hi8 = hi_map.look_up(q);
        const uint16x8_t last = vdupq_n_u16(255), past_end = vdupq_n_u16(256);
        const auto one = [&](uint16x8_t v, uint16x8_t qh, uint16x8_t l, uint16x8_t h) {
            // The upper end for index 255 is 256, which a byte table cannot hold. With shift 2, a
            // low entry of 255 and r = 3, this gives 1020 + 3 = 1023.
            h = vbslq_u16(vceqq_u16(qh, last), past_end, h);
            const uint16x8_t r = vandq_u16(v, fraction);
            // Where h is below l the difference wraps, but the sum comes out right modulo 65536.
            const uint16x8_t m = vaddq_u16(vshlq_u16(l, left), vmulq_u16(r, vsubq_u16(h, l)));
            const uint16x8_t inside = vandq_u16(vcgeq_u16(v, lowest), vcleq_u16(v, highest));
            // Selected samples outside lowest to highest skip the curve, yet still come back
            // clamped and with their low bits cleared. Unselected ones get the original word in
            // the stores below.
            return vshlq_u16(vbslq_u16(inside, m, v), left_low);
        };
        vst1q_u16(row + i, vbslq_u16(mask0, one(v0, q0, vmovl_u8(vget_low_u8(lo)), vmovl_u8(vget_low_u8(hi8))), w0));
        vst1q_u16(row + i + 8,
                  vbslq_u16(mask1, one(v1, q1, vmovl_u8(vget_high_u8(lo)), vmovl_u8(vget_high_u8(hi8))), w1));
    }
    map_words_c(row + i, count - i, map, written.from(i));
}

// Bands at k = 2 in one pass: 16 bytes, one group, a step across every
// row of the band, written whole where the first row's gate opens it.
// Other decimations go through the mask of this path's gate.
void map_band_bytes_neon(uint8_t* first_row, uint32_t count, const ByteMapping& map, const GatedBand& band) {
    if (band.step != 2 || band.below > 255)
        return map_band_bytes_through_mask(first_row, count, map, band, gate_mask_bytes_neon, map_bytes_neon);
    const TableMap lookup(map.table);
    const uint8x16_t limit = vdupq_n_u8(static_cast<uint8_t>(band.below));
    // The view's samples: the even bytes.
    const uint8x16_t view = vreinterpretq_u8_u16(vdupq_n_u16(0xFF));
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        // Tests the even bytes of the first row, 8 view samples, before the loop below overwrites
        // that row. The odd bytes have no say in the gate but are mapped with the rest.
        if (vmaxvq_u8(vandq_u8(vcltq_u8(vld1q_u8(first_row + i), limit), view)) == 0) continue;
        uint8_t* row = first_row + i;
        for (uint32_t r = 0; r < band.rows; ++r, row += band.stride) vst1q_u8(row, lookup.look_up(vld1q_u8(row)));
    }
    if (i < count) map_band_bytes_c(first_row + i, count - i, map, band.from(i));
}

void map_band_words_neon(uint16_t* first_row, uint32_t count, const WordMap& map, const GatedBand& band) {
    // Words take the mask route at every step; the two passes handed over fall back to their
    // portable loops themselves where NEON does not apply.
    map_band_words_through_mask(first_row, count, map, band, gate_mask_words_neon, map_words_neon);
}

}  // namespace zanfor::stream
