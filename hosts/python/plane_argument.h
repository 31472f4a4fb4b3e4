// SPDX-License-Identifier: BSD-2-Clause
// A numpy array as a luma plane the library or the stream layer accepts,
// or the Python error that names the rule it breaks. Every rule is checked
// before any byte is read or written.
//
// The plane's address holds only while no Python code runs: any conversion
// (an __index__, a str subclass) may resize the array and free its buffer.
// So every other argument is converted first (frame_arguments among them),
// and the address is only reached through unlocked_on_plane, which releases
// the interpreter's lock at once.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>

#include "zanfor_stream.h"

namespace zanfor::python {

struct PlaneArgument {
    uint8_t *base;
    uint32_t stride;  // bytes from one row to the next
    uint32_t width;
    uint32_t height;
    uint32_t bits;    // 8 for uint8; 9 to 16 for uint16
};

enum class Access { read, write };

// The library takes uint8 planes of its own sizes; the stream layer uint8
// and uint16 planes up to ZANFOR_STREAM_MAX_WIDTH x ZANFOR_STREAM_MAX_HEIGHT.
enum class Taker { library, stream };

// What a frame says of its samples beyond the array: the keywords bits,
// alignment, range and interlaced, converted.
struct FrameArguments {
    std::optional<uint32_t> bits;  // None: 8 for uint8, 16 for uint16
    ZanforAlignment alignment = ZANFOR_ALIGN_LOW;
    ZanforRange range = ZANFOR_RANGE_FULL;
    bool interlaced = false;
};

// Raises TypeError or ValueError, naming the keyword and the rule, for a
// bits that is not None or a whole number, an alignment other than "low"
// or "high", a range other than "auto", "full" or "limited" (auto is taken
// as full: a numpy array says no range), or an interlaced that is not a
// bool. Runs before the plane is looked at.
FrameArguments frame_arguments(const pybind11::handle &bits, const pybind11::handle &alignment,
                               const pybind11::handle &range, const pybind11::handle &interlaced);

// Raises TypeError for anything but a numpy.ndarray of dtype uint8 (or,
// for the stream layer, uint16), and ValueError for another number of
// dimensions, a size outside the taker's range, bits that do not fit the
// dtype, columns that are not contiguous, rows that do not follow each
// other at a positive stride of at least the row's bytes, or, for
// Access::write, a read-only array.
PlaneArgument plane_argument(const pybind11::handle &object, Access access, Taker taker = Taker::library,
                             std::optional<uint32_t> bits = std::nullopt);

// The stream layer's plane for a checked argument and its frame's keywords.
ZanforPlane stream_plane(const PlaneArgument &plane, const FrameArguments &frame);

// Checks the plane, then runs work(plane) with the interpreter's lock
// released; returns what work returns.
template <class Work>
auto unlocked_on_plane(const pybind11::handle &object, Access access, Work &&work) {
    const PlaneArgument plane = plane_argument(object, access);
    const pybind11::gil_scoped_release unlocked;
    return work(plane);
}

template <class Work>
auto unlocked_on_plane(const pybind11::handle &object, Access access, Taker taker, std::optional<uint32_t> bits,
                       Work &&work) {
    const PlaneArgument plane = plane_argument(object, access, taker, bits);
    const pybind11::gil_scoped_release unlocked;
    return work(plane);
}

}  // namespace zanfor::python
