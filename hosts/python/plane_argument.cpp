// SPDX-License-Identifier: BSD-2-Clause
#include "plane_argument.h"

#include <pybind11/numpy.h>

#include <limits>
#include <string>

#include "argument_text.h"
#include "settings_argument.h"
#include "zanfor_rizazeridez.h"

namespace py = pybind11;

namespace zanfor::python {

namespace {

// Turns Python arguments into plain values the library can use, raising at the first broken rule.
// The keywords are converted first, without sight of the array. The array is then checked for
// type, dtype, dimensions, depth, size, strides and, for writing, writeability, and only after
// that is its address taken. A last step joins both results into the stream layer's plane.
void check_range(const char *what, const char *unit, py::ssize_t value, uint32_t low, uint32_t high) {
    // Compared as signed ssize_t, before any cast to 32 bits: a width of 4294967472 would
    // otherwise wrap to 176 and pass.
    if (value < py::ssize_t{low} || value > py::ssize_t{high})
        throw py::value_error("plane " + std::string(what) + " must be " + std::to_string(low) + " to " +
                              std::to_string(high) + " " + unit + ", not " + std::to_string(value));
}

}  // namespace

FrameArguments frame_arguments(const py::handle &bits, const py::handle &alignment, const py::handle &range,
                               const py::handle &interlaced) {
    FrameArguments frame;
    if (!bits.is_none()) {
        // A bool gives no value here, so bits=True is a TypeError and not a depth of 1.
        const auto value = integer_value(bits);
        if (!value) throw py::type_error("bits must be None or a whole number, not " + type_name(bits));
        const long long number = value->cast<long long>();
        // Tested before the narrowing below, which would turn 4294967304 into 8.
        if (number < ZANFOR_STREAM_MIN_BITS || number > ZANFOR_STREAM_MAX_BITS)
            throw py::value_error("bits must be 8 to 16, not " + std::to_string(number));
        frame.bits = static_cast<uint32_t>(number);
    }
    if (!py::isinstance<py::str>(alignment))
        throw py::type_error("alignment must be \"low\" or \"high\", not " + type_name(alignment));
    const std::string aligned = py::str(alignment);
    if (aligned != "low" && aligned != "high")
        throw py::value_error("alignment must be \"low\" (the sample in the low bits, as yuv420p10le) or \"high\" "
                              "(in the top bits, as P010), not " + std::string(py::repr(alignment)));
    frame.alignment = aligned == "high" ? ZANFOR_ALIGN_HIGH : ZANFOR_ALIGN_LOW;
    const auto said = static_cast<ZanforRange>(setting_argument(range, ZANFOR_SETTING_RANGE));
    frame.range = said == ZANFOR_RANGE_LIMITED ? ZANFOR_RANGE_LIMITED : ZANFOR_RANGE_FULL;
    // Strict on purpose of type: 1, 0 and numpy.bool_ are refused. True is a single object, so
    // comparing pointers is enough afterwards.
    if (!PyBool_Check(interlaced.ptr()))
        throw py::type_error("interlaced must be True or False, not " + type_name(interlaced));
    frame.interlaced = interlaced.ptr() == Py_True;
    return frame;
}

PlaneArgument plane_argument(const py::handle &object, Access access, Taker taker, std::optional<uint32_t> bits) {
    const bool deep_taken = taker == Taker::stream;
    const char *dtypes = deep_taken ? "uint8 or uint16" : "uint8";
    // No conversion: a copy would be enhanced instead of the caller's array.
    if (!py::isinstance<py::array>(object))
        throw py::type_error(std::string("plane must be a numpy.ndarray of dtype ") + dtypes + ", not " +
                             type_name(object));
    const auto array = py::reinterpret_borrow<py::array>(object);
    // Compares dtype objects by identity. numpy keeps one object for each built-in native dtype,
    // so a uint16 array in the other byte order does not match and is refused.
    const bool bytes = array.dtype().is(py::dtype::of<uint8_t>());
    const bool words = deep_taken && array.dtype().is(py::dtype::of<uint16_t>());
    if (!bytes && !words)
        throw py::type_error(std::string("plane must have dtype ") + dtypes + ", not " +
                             std::string(py::str(array.dtype())));
    if (array.ndim() != 2)
        throw py::value_error("plane must have 2 dimensions (rows, columns), not " + std::to_string(array.ndim()));
    // Without bits the dtype decides: uint8 gives 8, uint16 gives 16. A uint16 plane with bits=10
    // keeps 10. The upper limit of 16 is not tested here, because frame_arguments enforces it.
    const uint32_t depth = bits.value_or(bytes ? 8 : 16);
    if (bytes && depth != 8) throw py::value_error("bits must be 8 for a uint8 plane, not " + std::to_string(depth));
    if (words && depth < 9)
        throw py::value_error("bits must be 9 to 16 for a uint16 plane, not " + std::to_string(depth));

    // Reading axes 0 and 1 relies on the test for two dimensions above.
    const py::ssize_t height = array.shape(0);
    const py::ssize_t width = array.shape(1);
    check_range("width", "columns", width, ENHANCE_MIN_WIDTH, deep_taken ? ZANFOR_STREAM_MAX_WIDTH : ENHANCE_MAX_WIDTH);
    check_range("height", "rows", height, ENHANCE_MIN_HEIGHT,
                deep_taken ? ZANFOR_STREAM_MAX_HEIGHT : ENHANCE_MAX_HEIGHT);

    // numpy strides count bytes, so neighbouring uint16 columns are 2 apart. A uint8 view such as
    // a[:, ::2] also has a column stride of 2, and is refused.
    const py::ssize_t sample = bytes ? 1 : 2;
    if (array.strides(1) != sample)
        throw py::value_error("plane columns must be contiguous (" + std::to_string(sample) + " byte" +
                              (sample == 1 ? "" : "s") + " apart), not " + std::to_string(array.strides(1)) +
                              " bytes apart");
    // The library walks rows downwards from the first, stride bytes apart.
    const py::ssize_t stride = array.strides(0);
    // A uint16 row of 1920 samples needs at least 3840 bytes. A flipped view, a[::-1], has a
    // negative stride and fails the first test; a[::2, :] only doubles the stride and passes. The
    // upper bound keeps the cast to uint32_t below exact.
    if (stride < width * sample || stride > std::numeric_limits<uint32_t>::max())
        throw py::value_error("plane rows must be from the row's bytes (" + std::to_string(width * sample) +
                              ") to 4294967295 bytes apart, not " + std::to_string(stride));

    if (access == Access::write && !array.writeable())
        throw py::value_error("plane must be writeable; this array is read-only");

    // The const_cast yields a writable pointer even for Access::read, so work on such a plane must
    // not write. The result holds no reference to the array; the caller must keep it alive.
    return PlaneArgument{static_cast<uint8_t *>(const_cast<void *>(array.data())), static_cast<uint32_t>(stride),
                         static_cast<uint32_t>(width), static_cast<uint32_t>(height), depth};
}

ZanforPlane stream_plane(const PlaneArgument &plane, const FrameArguments &frame) {
    // The helper fills in an 8-bit plane first, and the fields below then replace its depth and
    // layout. The stride stays in bytes at any depth.
    ZanforPlane result = zanfor_plane_8bit(plane.base, plane.stride, plane.width, plane.height);
    result.bits = plane.bits;
    result.alignment = frame.alignment;
    result.range = frame.range;
    result.interlaced = frame.interlaced ? 1 : 0;
    return result;
}

}  // namespace zanfor::python
