// SPDX-License-Identifier: BSD-2-Clause
#include "stream_binding.h"

#include <pybind11/numpy.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "plane_argument.h"
#include "settings_argument.h"
#include "zanfor_stream.h"

namespace py = pybind11;

namespace zanfor::python {

namespace {

struct StreamFree {
    void operator()(ZanforStream *stream) const { zanfor_stream_free(stream); }
};

// A stream's state changes with every frame, so calls on one Stream from
// several Python threads, which run while the interpreter's lock is
// released, take turns on the stream's own lock.
class Stream {
public:
    explicit Stream(const ZanforStreamSettings &settings) : stream_(zanfor_stream_new(&settings)) {
        if (!stream_) throw std::bad_alloc();
    }

    py::dict process(const py::object &plane, const py::object &bits, const py::object &alignment,
                     const py::object &range, const py::object &interlaced) {
        const FrameArguments frame = frame_arguments(bits, alignment, range, interlaced);
        ZanforFramePlan plan;
        const int status =
            unlocked_on_plane(plane, Access::write, Taker::stream, frame.bits, [&](const PlaneArgument &luma) {
                const ZanforPlane taken = stream_plane(luma, frame);
                const std::lock_guard<std::mutex> turn(lock_);
                return zanfor_stream_process_frame(stream_.get(), &taken, &plan);
            });
        // Every rule the stream checks was checked above.
        if (status != 0) throw std::runtime_error("the stream refused a plane that passed every check");
        return plan_result(plan);
    }

    void reset() {
        py::gil_scoped_release unlocked;
        const std::lock_guard<std::mutex> turn(lock_);
        zanfor_stream_reset(stream_.get());
    }

private:
    static py::dict mode_params(uint32_t mode, const ZanforModeParams &params) {
        py::dict result;
        result[mode == 1 ? "threshold" : "black_level"] = params.threshold_or_black;
        result["gain"] = params.gain;
        return result;
    }

    static py::dict plan_result(const ZanforFramePlan &plan) {
        py::dict result;
        result["width"] = plan.width;
        result["height"] = plan.height;
        result["bits"] = plan.bits;
        result["range"] = setting_name(ZANFOR_SETTING_RANGE, plan.range);
        result["area"] = py::make_tuple(plan.area_x, plan.area_y, plan.area_width, plan.area_height);
        result["mode"] = setting_name(ZANFOR_SETTING_MODE, plan.mode);
        result["strength"] = plan.strength;
        result["edges"] = setting_name(ZANFOR_SETTING_EDGES, plan.edges);
        result["scene_cut"] = plan.scene_cut != 0;
        result["library_bytes"] = plan.library_bytes != 0;
        result["raw"] = mode_params(plan.mode, plan.raw);
        result["applied"] = mode_params(plan.mode, plan.applied);
        result["map"] = py::array_t<uint8_t>(256, plan.map);
        return result;
    }

    std::unique_ptr<ZanforStream, StreamFree> stream_;
    std::mutex lock_;
};

std::unique_ptr<Stream> make_stream(const py::object &mode, const py::object &strength, const py::object &smooth,
                                    const py::object &active_area, const py::object &edges, const py::object &range,
                                    const py::object &lookahead) {
    // In ZanforSettingId order, as the keywords are bound.
    const py::object *given[ZANFOR_SETTING_COUNT] = {&mode, &strength, &smooth, &active_area, &edges, &range,
                                                     &lookahead};
    ZanforStreamSettings settings;
    zanfor_stream_default_settings(&settings);
    for (uint32_t id = 0; id < ZANFOR_SETTING_COUNT; ++id)
        zanfor_setting_set(&settings, id, setting_argument(*given[id], static_cast<ZanforSettingId>(id)));
    if (const char *broken = zanfor_stream_check_settings(&settings)) throw py::value_error(broken);
    // process() hands every frame back at once, so it cannot hold frames
    // for a window that looks ahead.
    if (settings.lookahead != ZANFOR_LOOKAHEAD_OFF)
        throw py::value_error("lookahead must be off: Stream.process gives every frame back at once");
    return std::make_unique<Stream>(settings);
}

}  // namespace

void bind_stream(py::module_ &module) {
    py::class_<Stream>(module, "Stream", R"(Enhancement across the frames of one video.

Hand process() every frame's luma plane in display order. smooth: the
window, in frames (0 to 250), over which the per-frame parameters are
smoothed; scene cuts restart it. active_area: "full" judges and enhances the
whole frame, "auto" only the picture inside steady near-black bars. edges:
"whole" gives the last width % 8 samples of each row the frame's map too,
"library" leaves them as the library does. range: "auto" (as each frame
says: full for a numpy plane), "full" or "limited" (16 to 235, kept within
them). lookahead: only "off", since process() gives every frame back at
once and cannot hold frames for a window centred on each. With smooth=0,
active_area="full" and edges="library" every frame gets exactly the bytes of
zanfor.enhance.)")
        .def(py::init(&make_stream), setting_keyword(ZANFOR_SETTING_MODE), setting_keyword(ZANFOR_SETTING_STRENGTH),
             setting_keyword(ZANFOR_SETTING_SMOOTH), setting_keyword(ZANFOR_SETTING_ACTIVE_AREA),
             setting_keyword(ZANFOR_SETTING_EDGES), setting_keyword(ZANFOR_SETTING_RANGE),
             setting_keyword(ZANFOR_SETTING_LOOKAHEAD))
        .def("process", &Stream::process, py::arg("plane"), py::kw_only(), py::arg("bits") = py::none(),
             py::arg("alignment") = "low", py::arg("range") = "full", py::arg("interlaced") = false,
             R"(Judges the next frame and enhances it in place; returns the plan.

The plane and bits, alignment, range (the frame's own, which the stream's
range setting overrides unless it is "auto") and interlaced follow the
rules of zanfor.enhance. The plan: "width", "height", "bits", "range" (the
range the frame was judged in),
"area" (x, y, width, height: the rectangle judged and enhanced), "mode",
"strength", "edges", "scene_cut" (the smoothing restarted here),
"library_bytes" (the frame got exactly the library's bytes), "raw" (this
frame's own parameters) and "applied" (those applied after smoothing), each
{"threshold" or "black_level", "gain"}, and "map", the 256-entry tone map
applied inside the area.)")
        .def("reset", &Stream::reset, "Forgets every earlier frame: the next one starts a new scene.");
}

}  // namespace zanfor::python
