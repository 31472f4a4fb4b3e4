// SPDX-License-Identifier: BSD-2-Clause
#include "param_window.h"

#include <algorithm>

namespace zanfor::stream {

void ParamWindow::restart(uint32_t frames) {
    capacity_ = std::clamp<uint32_t>(frames, 1, ZANFOR_STREAM_MAX_SMOOTH);
    count_ = 0;
    next_ = 0;
}

void ParamWindow::push(ZanforModeParams params) {
    entries_[next_] = params;
    next_ = (next_ + 1) % capacity_;
    count_ = std::min(count_ + 1, capacity_);
}

ZanforModeParams ParamWindow::median() const {
    std::array<ZanforModeParams, ZANFOR_STREAM_MAX_SMOOTH> sorted;
    std::copy_n(entries_.begin(), count_, sorted.begin());
    // Ordered by the level (threshold or black level), then by the gain, so
    // that the result is one frame's own pair: a threshold and a gain taken
    // from different frames could make a curve no frame would get. The
    // lower median, so that an even count never ends on the later half.
    const uint32_t middle = (count_ - 1) / 2;
    std::nth_element(sorted.begin(), sorted.begin() + middle, sorted.begin() + count_,
                     [](const ZanforModeParams& a, const ZanforModeParams& b) {
                         return a.threshold_or_black != b.threshold_or_black
                                    ? a.threshold_or_black < b.threshold_or_black
                                    : a.gain < b.gain;
                     });
    return sorted[middle];
}

}  // namespace zanfor::stream
