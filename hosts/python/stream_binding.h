// SPDX-License-Identifier: BSD-2-Clause
// zanfor.Stream: the stream layer for the frames of one video, in order.
#pragma once

#include <pybind11/pybind11.h>

namespace zanfor::python {

void bind_stream(pybind11::module_ &module);

}  // namespace zanfor::python
