// SPDX-License-Identifier: BSD-2-Clause
// The settings arguments, checked against the library's and the stream
// layer's rules, and the names under which settings are reported. Every
// function raises TypeError for an argument of another type and ValueError
// for a value outside the rule, whose message names the rule.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

#include "zanfor_stream.h"

namespace zanfor::python {

// "dark-curve" or 1, "black-stretch" or 2.
uint32_t mode_argument(const pybind11::handle &object);
// An integer from 0 to 10.
uint32_t strength_argument(const pybind11::handle &object);
// An integer from 0 to ZANFOR_STREAM_MAX_SMOOTH frames.
uint32_t smooth_argument(const pybind11::handle &object);
// "full" or "auto".
ZanforActiveArea active_area_argument(const pybind11::handle &object);
// "whole" or "library".
ZanforEdges edges_argument(const pybind11::handle &object);

const char *mode_name(uint32_t mode);
const char *active_area_name(ZanforActiveArea area);
const char *edges_name(ZanforEdges edges);

}  // namespace zanfor::python
