// SPDX-License-Identifier: BSD-2-Clause
// The mode and strength arguments, checked against the library's rules.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

namespace zanfor::python {

// "dark-curve" or 1, "black-stretch" or 2; TypeError for another type,
// ValueError for another name or number.
uint32_t mode_argument(const pybind11::handle &object);

// An integer from 0 to 10; TypeError for another type, ValueError outside.
uint32_t strength_argument(const pybind11::handle &object);

}  // namespace zanfor::python
