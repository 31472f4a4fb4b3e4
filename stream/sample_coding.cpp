// SPDX-License-Identifier: BSD-2-Clause
#include "sample_coding.h"

namespace zanfor::stream {

ByteMap judged_values(ZanforRange range) {
    ByteMap values{};
    for (uint32_t q = 0; q < 256; ++q)
        values[q] = range == ZANFOR_RANGE_LIMITED ? full_from_limited(q) : static_cast<uint8_t>(q);
    return values;
}

ByteMap written_map(const uint8_t judged_map[256], ZanforRange range) {
    ByteMap map{};
    for (uint32_t q = 0; q < 256; ++q) {
        if (range != ZANFOR_RANGE_LIMITED)
            map[q] = judged_map[q];
        else if (q < kLimitedBlack || q > kLimitedWhite)
            map[q] = static_cast<uint8_t>(q);
        else
            map[q] = limited_from_full(judged_map[full_from_limited(q)]);
    }
    return map;
}

WordMap word_map(const ByteMap& written, WordCoding coding, ZanforRange range) {
    WordMap m{};
    for (uint32_t q = 0; q < 256; ++q) m.knots[q] = written[q];
    m.knots[256] = 256;
    for (uint32_t q = 0; q < 256; ++q) {
        m.low[q] = written[q];
        m.next[q] = written[q < 255 ? q + 1 : q];
    }
    m.rises_fit = true;
    // One rise outside a signed byte clears rises_fit for the whole map, and its entry is stored
    // as 0. A full-range map ending at 100 does so, as its last rise is 256 - 100 = 156.
    for (uint32_t q = 0; q < 256; ++q) {
        const int32_t rise = int32_t{m.knots[q + 1]} - int32_t{m.knots[q]};
        m.rises_fit = m.rises_fit && rise >= -128 && rise <= 127;
        m.rise[q] = static_cast<int8_t>(rise >= -128 && rise <= 127 ? rise : 0);
    }
    m.coding = coding;
    const bool limited = range == ZANFOR_RANGE_LIMITED;
    // At 10 bits the limited bounds are 64 and 940, so samples 941 to 943 keep their value
    // although their q is 235 too.
    m.lowest = limited ? kLimitedBlack << coding.shift : 0;
    m.highest = limited ? kLimitedWhite << coding.shift : (256u << coding.shift) - 1u;
    // The mode stays 0 here, so the result is read by its knots only unless a caller fills in the
    // mode's parameters.
    return m;
}

uint32_t first_sample_judged_at_least(uint32_t judged, WordCoding coding, ZanforRange range) {
    const ByteMap values = judged_values(range);
    uint32_t q = 0;
    while (q < 256 && values[q] < judged) ++q;  // the judged values never decrease
    // When no value reaches `judged`, q is 256 and the result lies one past the largest sample.
    return q << coding.shift;
}

}  // namespace zanfor::stream
