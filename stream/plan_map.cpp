// SPDX-License-Identifier: BSD-2-Clause
#include "plan_map.h"

#include "black_stretch.h"
#include "dark_curve.h"

namespace zanfor::stream {

ByteMap judged_map(const ZanforFramePlan& plan) {
    ByteMap map{};
    // Only the low byte of the strength is tested; when it is zero the applied parameters are not
    // read.
    if ((plan.strength & 0xFFu) == 0) {
        for (unsigned p = 0; p < 256; ++p) map[p] = static_cast<uint8_t>(p);
    } else if (plan.mode == 1) {
        dark_curve_map(static_cast<uint8_t>(plan.applied.threshold_or_black),
                       static_cast<int16_t>(plan.applied.gain), map.data());
    } else {
        // Any mode other than 1 lands here. In a plan that plan_is_sound accepts, (255 - black
        // level) * gain is at most 32640, so black level 0 allows a gain up to 128.
        black_stretch_map(static_cast<uint8_t>(plan.applied.threshold_or_black),
                          static_cast<uint16_t>(plan.applied.gain), map.data());
    }
    return map;
}

ByteMap plan_map(const ZanforFramePlan& plan) { return written_map(judged_map(plan).data(), plan.range); }

}  // namespace zanfor::stream
