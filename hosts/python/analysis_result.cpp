// SPDX-License-Identifier: BSD-2-Clause
#include "analysis_result.h"

namespace py = pybind11;

namespace zanfor::python {

// Copies the analysis of one frame into new Python dicts, one for each mode, and joins them under
// an outer dict beside the strength. The keys are what Python callers read, so renaming one breaks
// them. Creating dicts needs the interpreter's lock.
py::dict analysis_result(const FrameAnalysis &analysis) {
    const ZanforDarkCurveAnalysis &dark = analysis.dark_curve;
    const ZanforBlackStretchAnalysis &black = analysis.black_stretch;
    py::dict dark_curve;
    dark_curve["mean"] = dark.mean;
    // The braces refuse a narrowing conversion, so a field that outgrows unsigned stops the build
    // instead of losing bits.
    dark_curve["threshold"] = unsigned{dark.threshold};
    dark_curve["boost"] = unsigned{dark.boost};
    dark_curve["dark_mean"] = analysis.dark_mean();
    dark_curve["dark_count"] = dark.dark_count;
    dark_curve["dark_sum"] = dark.dark_sum;
    dark_curve["gain"] = int{dark.gain};
    py::dict black_stretch;
    black_stretch["dark_count"] = black.dark_count;
    black_stretch["search_value"] = unsigned{black.search_value};
    black_stretch["black_level"] = unsigned{black.black_level};
    black_stretch["gain"] = unsigned{black.gain};
    py::dict result;
    result["strength"] = analysis.strength;
    result["dark_curve"] = dark_curve;
    result["black_stretch"] = black_stretch;
    return result;
}

}  // namespace zanfor::python
