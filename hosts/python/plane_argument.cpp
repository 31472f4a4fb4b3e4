// SPDX-License-Identifier: BSD-2-Clause
#include "plane_argument.h"

#include <pybind11/numpy.h>

#include <limits>
#include <string>

#include "argument_text.h"
#include "zanfor_rizazeridez.h"

namespace py = pybind11;

namespace zanfor::python {

namespace {

void check_range(const char *what, const char *unit, py::ssize_t value, uint32_t low, uint32_t high) {
    if (value < py::ssize_t{low} || value > py::ssize_t{high})
        throw py::value_error("plane " + std::string(what) + " must be " + std::to_string(low) + " to " +
                              std::to_string(high) + " " + unit + ", not " + std::to_string(value));
}

}  // namespace

PlaneArgument plane_argument(const py::handle &object, Access access) {
    // No conversion: a copy would be enhanced instead of the caller's array.
    if (!py::isinstance<py::array>(object))
        throw py::type_error("plane must be a numpy.ndarray of dtype uint8, not " + type_name(object));
    const auto array = py::reinterpret_borrow<py::array>(object);
    if (!array.dtype().is(py::dtype::of<uint8_t>()))
        throw py::type_error("plane must have dtype uint8, not " + std::string(py::str(array.dtype())));
    if (array.ndim() != 2)
        throw py::value_error("plane must have 2 dimensions (rows, columns), not " + std::to_string(array.ndim()));

    const py::ssize_t height = array.shape(0);
    const py::ssize_t width = array.shape(1);
    check_range("width", "columns", width, ENHANCE_MIN_WIDTH, ENHANCE_MAX_WIDTH);
    check_range("height", "rows", height, ENHANCE_MIN_HEIGHT, ENHANCE_MAX_HEIGHT);

    if (array.strides(1) != 1)
        throw py::value_error("plane columns must be contiguous (1 byte apart), not " +
                              std::to_string(array.strides(1)) + " bytes apart");
    // The library walks rows downwards from the first, stride bytes apart.
    const py::ssize_t stride = array.strides(0);
    if (stride < width || stride > std::numeric_limits<uint32_t>::max())
        throw py::value_error("plane rows must be from the width (" + std::to_string(width) +
                              ") to 4294967295 bytes apart, not " + std::to_string(stride));

    if (access == Access::write && !array.writeable())
        throw py::value_error("plane must be writeable; this array is read-only");

    return PlaneArgument{static_cast<uint8_t *>(const_cast<void *>(array.data())), static_cast<uint32_t>(stride),
                         static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

}  // namespace zanfor::python
