// SPDX-License-Identifier: BSD-2-Clause
// The extension module behind the Python package zanfor: the library's calls
// on numpy planes, every argument checked before the plane is touched, and
// the interpreter's lock released while the library works. The plane comes
// last, after every argument whose conversion may run Python code.
#include <pybind11/pybind11.h>

#include <new>
#include <stdexcept>
#include <string>

#include "analysis_result.h"
#include "frame_analysis.h"
#include "plane_argument.h"
#include "settings_argument.h"
#include "stream_binding.h"
#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

namespace py = pybind11;
using namespace zanfor::python;

namespace {

// A plane the library takes as it is goes to the library; any other (deeper,
// larger, limited range or interlaced) is a stream of one frame with the
// library's edges, which gives the library's bytes wherever the library
// could have been called.
int enhance_one(const PlaneArgument &luma, const FrameArguments &frame, uint32_t mode, uint32_t strength) {
    // All the conditions must hold: a 1920 x 1080 uint8 plane, full range and progressive, goes
    // straight to the library, while the same picture at 10 bits takes the stream below. Minimum
    // sizes and the stride need no test here, since plane_argument has already refused bad ones.
    if (luma.bits == 8 && luma.width <= ENHANCE_MAX_WIDTH && luma.height <= ENHANCE_MAX_HEIGHT &&
        frame.range == ZANFOR_RANGE_FULL && !frame.interlaced)
        return ContrastEnhanceInterface(luma.base, luma.stride, luma.width, luma.height, mode, strength);
    ZanforStreamSettings settings;
    // The defaults come first because they fill the whole struct; called later, this would
    // overwrite the mode, strength and edges chosen below.
    zanfor_stream_default_settings(&settings);
    settings.mode = mode;
    settings.strength = strength;
    settings.edges = ZANFOR_EDGES_LIBRARY;
    ZanforStream *stream = zanfor_stream_new(&settings);
    // The negative value matters: enhance turns a status below zero into a MemoryError.
    if (stream == nullptr) return -1;
    const ZanforPlane plane = stream_plane(luma, frame);
    const int status = zanfor_stream_process_frame(stream, &plane, nullptr);
    // Freed whether or not the frame succeeded. The stream lives for this one frame, so nothing it
    // learned carries over to the next call.
    zanfor_stream_free(stream);
    return status;
}

// The plane is rewritten in place, so success returns None and the outcome travels as a status
// number. It becomes an exception only after the unlocked work has ended and the lock is held
// again.
void enhance(const py::object &plane, const py::object &mode, const py::object &strength, const py::object &bits,
             const py::object &alignment, const py::object &range, const py::object &interlaced) {
    const uint32_t mode_value = mode_argument(mode);
    const uint32_t strength_value = strength_argument(strength);
    const FrameArguments frame = frame_arguments(bits, alignment, range, interlaced);
    // Taker::stream admits uint16 and larger planes. frame.bits may still be empty here;
    // plane_argument settles it against the dtype, so the work reads the depth from luma and not
    // from frame. The work runs without the interpreter's lock and must not touch a Python object.
    const int status =
        unlocked_on_plane(plane, Access::write, Taker::stream, frame.bits, [&](const PlaneArgument &luma) {
            return enhance_one(luma, frame, mode_value, strength_value);
        });
    // pybind11 turns bad_alloc into MemoryError and the runtime_error below into RuntimeError.
    if (status < 0) throw std::bad_alloc();
    // Every rule the library and the stream layer check was checked above.
    if (status != 0) throw std::runtime_error("the library refused a plane that passed every check");
}

// Uses the overload without a Taker, so the library's own rules apply: dtype uint8 and at most the
// library's sizes. Access::read skips the writeable test, which lets read-only arrays in.
py::dict analyze(const py::object &plane, const py::object &strength) {
    const uint32_t strength_value = strength_argument(strength);
    const zanfor::FrameAnalysis analysis = unlocked_on_plane(plane, Access::read, [&](const PlaneArgument &luma) {
        return zanfor::analyze_frame(luma.base, luma.stride, luma.width, luma.height, strength_value);
    });
    // The dict is built out here, not inside the work, because the lock is back only once
    // unlocked_on_plane has returned.
    return analysis_result(analysis);
}

// The returned string copies the characters up to the terminator, so the local buffer may go out
// of scope.
std::string version() {
    char text[PP_VERSION_BUFFER_SIZE];
    pp_GetVersion(text);
    return text;
}

}  // namespace

// Runs at import. The name must match the extension's file name, or Python does not find the
// module's init function.
PYBIND11_MODULE(_zanfor, module) {
    module.doc() =
        "Deepens the shadows and widens the contrast of 8- to 16-bit luma planes held in numpy arrays; "
        "it never brightens.";
    // pybind11 pairs the keywords with the parameters of enhance by position, so both lists must
    // keep the same order. Those after kw_only can be given only by name. Defaults become Python
    // objects here: false turns into False, which passes the strict bool check in frame_arguments.
    module.def("enhance", &enhance, py::arg("plane"), setting_keyword(ZANFOR_SETTING_MODE),
               setting_keyword(ZANFOR_SETTING_STRENGTH), py::kw_only(), py::arg("bits") = py::none(),
               py::arg("alignment") = "low", py::arg("range") = "full", py::arg("interlaced") = false,
               R"(Deepens the shadows and widens the contrast of a luma plane in place.

Neither mode brightens. "black-stretch" (2) sets the black level of
washed-out or foggy video and lifts the deepest shadows back; "dark-curve"
(1) deepens the regions below a threshold taken from the frame's own
brightness. For underexposed video a brightening filter is the right tool.

plane: a 2-D numpy.uint8 or numpy.uint16 array (rows, columns), 176 to 8192
columns and 144 to 4352 rows; its columns must be contiguous, its rows may
be any number of bytes apart (a view such as a[100:700, 37:1001] or
a[::2, :] works). mode: "dark-curve" (1) or "black-stretch" (2). strength:
0 (no change) to 10.

bits: the samples' depth, 8 for uint8 (the default for it), 9 to 16 for
uint16 (default 16). alignment: "low" (the sample in the low bits, as
yuv420p10le) or "high" (in the top bits, as P010; the low bits are written
as zero). range: "full" (the default: a numpy array says none) or
"limited" (black 16, white 235, scaled to the depth; kept within them).
interlaced: True judges the frame from both fields alike.

A uint8 plane of 1920 x 1088 or less, full range and progressive, gets
exactly the library's bytes; any other is judged as the stream layer judges
a frame: a larger one from every k-th sample of every k-th row, a deeper
one from its top 8 bits, the map applied at full depth. Only the plane's
own samples are written; the last width % 8 of each row stay as they were.
Raises TypeError or ValueError, having written nothing, for an argument
that breaks a rule. Other threads run during the call.)");
    // There is no mode keyword, as one call reports the figures of both modes.
    module.def("analyze", &analyze, py::arg("plane"), setting_keyword(ZANFOR_SETTING_STRENGTH),
               R"(What each mode derives from a luma plane before it rewrites it.

Returns {"strength": s, "dark_curve": {"mean", "threshold", "boost",
"dark_mean", "dark_count", "dark_sum", "gain"}, "black_stretch":
{"dark_count", "search_value", "black_level", "gain"}}, the fields of
`zanfor inspect --json`. The plane follows the rules of enhance, but may be
read-only; it is only read.)");
    module.def("version", &version, "The library's version string, 20 characters.");
    bind_stream(module);
}
