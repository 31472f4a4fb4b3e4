// SPDX-License-Identifier: BSD-2-Clause
// The settings arguments, named, defaulted and checked by the stream
// layer's settings vocabulary (keywords are its keys, with underscores),
// and the names under which settings are reported. Every function raises
// TypeError for an argument of another type and ValueError for a value
// outside the rule, whose message names the keyword and the rule.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

#include "zanfor_stream.h"

namespace zanfor::python {

// A choice by its name (a mode also by its number), an integer setting by
// its number.
uint32_t setting_argument(const pybind11::handle &object, ZanforSettingId id);
uint32_t mode_argument(const pybind11::handle &object);
uint32_t strength_argument(const pybind11::handle &object);

// The keyword of a setting with its default: mode="black-stretch".
pybind11::arg_v setting_keyword(ZanforSettingId id);

// The name of a choice's value, or "unknown".
const char *setting_name(ZanforSettingId id, uint32_t value);

}  // namespace zanfor::python
