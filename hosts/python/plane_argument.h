// SPDX-License-Identifier: BSD-2-Clause
// A numpy array as a luma plane the library accepts, or the Python error
// that names the rule it breaks. Every rule is checked before any byte is
// read or written.
//
// The plane's address holds only while no Python code runs: any conversion
// (an __index__, a str subclass) may resize the array and free its buffer.
// So every other argument is converted first, and the address is only
// reached through unlocked_on_plane, which releases the interpreter's lock
// at once.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

namespace zanfor::python {

struct PlaneArgument {
    uint8_t *base;
    uint32_t stride;  // bytes from one row to the next
    uint32_t width;
    uint32_t height;
};

enum class Access { read, write };

// Raises TypeError for anything but a numpy.ndarray of dtype uint8, and
// ValueError for another number of dimensions, a size outside the library's
// range, columns that are not contiguous, rows that do not follow each other
// at a positive stride of at least the width, or, for Access::write, a
// read-only array.
PlaneArgument plane_argument(const pybind11::handle &object, Access access);

// Checks the plane, then runs work(plane) with the interpreter's lock
// released; returns what work returns.
template <class Work>
auto unlocked_on_plane(const pybind11::handle &object, Access access, Work &&work) {
    const PlaneArgument plane = plane_argument(object, access);
    const pybind11::gil_scoped_release unlocked;
    return work(plane);
}

}  // namespace zanfor::python
