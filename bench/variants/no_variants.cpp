// SPDX-License-Identifier: BSD-2-Clause
// Builds without x86 paths have no alternative forms to measure.
#include "kernel_variants.h"

namespace bench {

std::span<const zanfor::KernelPath> kernel_variants() { return {}; }

}  // namespace bench
