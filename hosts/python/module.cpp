// SPDX-License-Identifier: BSD-2-Clause
// The extension module behind the Python package zanfor: the library's calls
// on numpy planes, every argument checked before the plane is touched, and
// the interpreter's lock released while the library works. The plane comes
// last, after every argument whose conversion may run Python code.
#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>

#include "analysis_result.h"
#include "frame_analysis.h"
#include "plane_argument.h"
#include "settings_argument.h"
#include "stream_binding.h"
#include "zanfor_rizazeridez.h"

namespace py = pybind11;
using namespace zanfor::python;

namespace {

void enhance(const py::object &plane, const py::object &mode, const py::object &strength) {
    const uint32_t mode_value = mode_argument(mode);
    const uint32_t strength_value = strength_argument(strength);
    const EnhanceStatus status = unlocked_on_plane(plane, Access::write, [&](const PlaneArgument &luma) {
        return ContrastEnhanceInterface(luma.base, luma.stride, luma.width, luma.height, mode_value, strength_value);
    });
    // Every rule the library checks was checked above.
    if (status != ENHANCE_STATUS_OK) throw std::runtime_error("the library refused a plane that passed every check");
}

py::dict analyze(const py::object &plane, const py::object &strength) {
    const uint32_t strength_value = strength_argument(strength);
    const zanfor::FrameAnalysis analysis = unlocked_on_plane(plane, Access::read, [&](const PlaneArgument &luma) {
        return zanfor::analyze_frame(luma.base, luma.stride, luma.width, luma.height, strength_value);
    });
    return analysis_result(analysis);
}

std::string version() {
    char text[PP_VERSION_BUFFER_SIZE];
    pp_GetVersion(text);
    return text;
}

}  // namespace

PYBIND11_MODULE(_zanfor, module) {
    module.doc() = "Contrast enhancement of 8-bit luma planes held in numpy arrays.";
    module.def("enhance", &enhance, py::arg("plane"), setting_keyword(ZANFOR_SETTING_MODE),
               setting_keyword(ZANFOR_SETTING_STRENGTH),
               R"(Enhances the contrast of a luma plane in place.

plane: a 2-D numpy.uint8 array (rows, columns), 176 to 1920 columns and 144
to 1088 rows; its columns must be contiguous, its rows may be any number of
bytes apart (a view such as a[100:700, 37:1001] or a[::2, :] works).
mode: "dark-curve" (1) or "black-stretch" (2). strength: 0 (no change) to 10.

Only the plane's own samples are written; the last width % 8 of each row
stay as they were. Raises TypeError or ValueError, having written nothing,
for an argument that breaks a rule. Other threads run during the call.)");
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
