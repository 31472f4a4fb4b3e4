// SPDX-License-Identifier: BSD-2-Clause
// NEON is part of every AArch64 CPU; there is nothing to ask.
#include "../kernel_table.h"

namespace zanfor {

uint32_t detect_cpu_features() { return kCpuNeon; }

}  // namespace zanfor
