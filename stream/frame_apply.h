// SPDX-License-Identifier: BSD-2-Clause
// Writing a plan into its frame.
//
// A frame the library takes as it is gets the library's own rewrite pass
// on the plan's rectangle, then, for whole edges, the same per-sample step
// on the last width mod 8 samples of each row.
//
// Any other frame gets the map of the plan's applied parameters (the one
// the plan shows) through the passes of
// frame_passes.h, at the frame's depth and range (sample_coding.h). The
// rectangle is seen through its judged view (every k-th sample of every
// k-th row): frame sample (X, Y) falls on view sample (X / k, Y / k) of the
// rectangle, and the view's rows are cut into groups of 8 as the library
// cuts a plane's. Library edges leave the samples that fall on a row's
// last view width mod 8 samples; whole edges write them too, as one more
// group. In mode 1 a group is written only when the library's gate opens
// for it: when one of its view samples, read from the frame's own samples
// at (k x, k y), has a judged value q with q / 2 < t / 2. So the k-times
// enlargement of a frame comes out as the k-times enlargement of its
// output, and a b-bit frame of 8-bit values << s as the 8-bit output << s.
// Every sample written is a valid one: a high-aligned word with its low
// bits zero, a low-aligned word at most 2^b - 1.
#pragma once

#include <cstdint>

#include "zanfor_stream.h"

namespace zanfor {
struct KernelTable;
}

namespace zanfor::stream {

// The plane has the plan's size and depth, and the plan is sound.
void apply_plan(const ZanforFramePlan& plan, const ZanforPlane& plane);

// The same through the given passes (tests compare every path), and the
// library's passes of one path for frames the library takes as they are.
struct FramePasses;
void apply_plan_with(const FramePasses& passes, const ZanforFramePlan& plan, const ZanforPlane& plane);
void apply_plan_with(const FramePasses& passes, const KernelTable& kernels, const ZanforFramePlan& plan,
                     const ZanforPlane& plane);

}  // namespace zanfor::stream
