// SPDX-License-Identifier: BSD-2-Clause
// Pieces of the messages that refuse an argument.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace zanfor::python {

inline std::string type_name(const pybind11::handle &object) {
    return pybind11::str(pybind11::type::of(object).attr("__name__"));
}

// The value of an integer argument: a Python int or anything with
// __index__ (numpy's integers), but not a bool.
inline std::optional<pybind11::int_> integer_value(const pybind11::handle &object) {
    if (PyBool_Check(object.ptr()) || !PyIndex_Check(object.ptr())) return std::nullopt;
    return pybind11::reinterpret_steal<pybind11::int_>(PyNumber_Index(object.ptr()));
}

}  // namespace zanfor::python
