// SPDX-License-Identifier: BSD-2-Clause
#include "plan_queue.h"

namespace zanfor::stream {

// Adding to a full queue would overwrite the oldest plan, so check full() first.
PendingPlan& PlanQueue::add() {
    PendingPlan& entry = entries_[(head_ + count_) % kCapacity];
    entry = PendingPlan{};
    ++count_;
    return entry;
}

}  // namespace zanfor::stream
