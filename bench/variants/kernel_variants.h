// SPDX-License-Identifier: BSD-2-Clause
// Forms of the passes that the library does not ship, kept only to be
// measured against the ones it does. Each is checked against the scalar
// path on the benchmark's own frames before it is timed.
#pragma once

#include <span>

#include "kernel_table.h"

namespace bench {

std::span<const zanfor::KernelPath> kernel_variants();

}  // namespace bench
