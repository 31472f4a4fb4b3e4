// SPDX-License-Identifier: BSD-2-Clause
// A frame's analysis as the dict zanfor.analyze returns: the fields and the
// names of `zanfor inspect --json`, without the frame number.
#pragma once

#include <pybind11/pybind11.h>

#include "frame_analysis.h"

namespace zanfor::python {

pybind11::dict analysis_result(const FrameAnalysis &analysis);

}  // namespace zanfor::python
