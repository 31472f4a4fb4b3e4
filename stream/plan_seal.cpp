// SPDX-License-Identifier: BSD-2-Clause
#include "plan_seal.h"

#include <cstddef>
#include <cstring>

#include "black_stretch.h"
#include "dark_curve.h"
#include "stored_value.h"
#include "stream_limits.h"
#include "zanfor_rizazeridez.h"

namespace zanfor::stream {

namespace {

// FNV-1a over the 64-bit words before the seal, from a key of this
// layer's own, so that a zeroed or copied-over plan does not carry a
// matching seal. Each step is a bijection of the hash for a given word, so
// any one changed word changes the seal; words rather than bytes, as every
// frame is sealed and checked once (42 multiplies, not 336).
uint64_t seal_of(const ZanforFramePlan& plan) {
    static_assert(offsetof(ZanforFramePlan, map) + sizeof plan.map == offsetof(ZanforFramePlan, check) &&
                      offsetof(ZanforFramePlan, check) + sizeof plan.check == sizeof(ZanforFramePlan),
                  "the seal is the last field and no padding surrounds it");
    static_assert(offsetof(ZanforFramePlan, check) % sizeof(uint64_t) == 0, "the sealed bytes are whole words");
    uint64_t words[offsetof(ZanforFramePlan, check) / sizeof(uint64_t)];
    std::memcpy(words, &plan, sizeof words);
    uint64_t h = 0x5A414E464F520000u;  // "ZANFOR"
    for (const uint64_t w : words) h = (h ^ w) * 0x100000001B3u;
    return h;
}

bool params_sound(uint32_t mode, const ZanforModeParams& p) {
    if (mode == 1) return p.threshold_or_black <= kMaxThreshold && p.gain >= INT16_MIN && p.gain <= INT16_MAX;
    // Mode 2 looks the stretched value up in a 256-entry table.
    return p.threshold_or_black <= kMaxBlackLevel && p.gain >= 0 &&
           static_cast<uint64_t>(255 - p.threshold_or_black) * static_cast<uint32_t>(p.gain) <= 32640u;
}

}  // namespace

void seal_plan(ZanforFramePlan& plan) { plan.check = seal_of(plan); }

bool plan_is_sound(const ZanforFramePlan& plan, uint32_t width, uint32_t height, uint32_t bits) {
    if (plan.check != seal_of(plan)) return false;
    if (plan.width != width || plan.height != height || plan.bits != bits) return false;
    if (plan.mode != 1 && plan.mode != 2) return false;
    if (plan.strength > ENHANCE_STRENGTH_MAX) return false;
    const uint32_t edges = stored_value(plan.edges), range = stored_value(plan.range);
    if (edges != ZANFOR_EDGES_WHOLE && edges != ZANFOR_EDGES_LIBRARY) return false;
    if (range != ZANFOR_RANGE_FULL && range != ZANFOR_RANGE_LIMITED) return false;
    if (plan.area_width == 0 || plan.area_height == 0) return false;
    if (uint64_t{plan.area_x} + plan.area_width > width || uint64_t{plan.area_y} + plan.area_height > height)
        return false;
    // A large frame's rectangle is its judged view's, k times as large.
    const uint32_t k = decimation(width, height);
    const uint64_t x_end = uint64_t{plan.area_x} + plan.area_width, y_end = uint64_t{plan.area_y} + plan.area_height;
    if (plan.area_x % k != 0 || plan.area_y % k != 0 || (x_end % k != 0 && x_end != width) ||
        (y_end % k != 0 && y_end != height))
        return false;
    return params_sound(plan.mode, plan.raw) && params_sound(plan.mode, plan.applied);
}

}  // namespace zanfor::stream
