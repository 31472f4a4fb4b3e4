// SPDX-License-Identifier: BSD-2-Clause
#include "stream_binding.h"

#include <pybind11/numpy.h>

#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "plane_argument.h"
#include "settings_argument.h"
#include "zanfor_stream.h"

namespace py = pybind11;

namespace zanfor::python {

namespace {

// Exposes the stream library to Python as a class that judges a video's luma planes one after
// another and enhances them in place. push() gives a plane to the stream and queues it in held_;
// take_ready() then pops each finished plan, pairs it with the front of held_, applies it and
// returns both, and finish() does the same for what is left at the end. process() judges and
// enhances in one call and is refused while the stream delays its plans. lock_ guards the calls
// that change the stream, while held_ relies on the interpreter's lock.
struct StreamFree {
    void operator()(ZanforStream *stream) const { zanfor_stream_free(stream); }
};

// A stream's state changes with every frame, so calls on one Stream from
// several Python threads, which run while the interpreter's lock is
// released, take turns on the stream's own lock.
class Stream {
public:
    // zanfor_stream_new reports failure with a null pointer, turned here into the exception that
    // pybind11 passes on as MemoryError. The settings are expected to be checked already, as
    // make_stream does.
    explicit Stream(const ZanforStreamSettings &settings) : stream_(zanfor_stream_new(&settings)) {
        if (!stream_) throw std::bad_alloc();
    }

    // The plane is only read here. Its samples change later, in the take_ready() call that
    // receives its plan, so the caller must leave it alone until push() or finish() hands it back.
    py::list push(const py::object &plane, const py::object &bits, const py::object &alignment,
                  const py::object &range, const py::object &interlaced) {
        const FrameArguments frame = frame_arguments(bits, alignment, range, interlaced);
        const int status =
            unlocked_on_plane(plane, Access::read, Taker::stream, frame.bits, [&](const PlaneArgument &luma) {
                const ZanforPlane taken = stream_plane(luma, frame);
                const std::lock_guard<std::mutex> turn(lock_);
                return zanfor_stream_push(stream_.get(), &taken);
            });
        // Thrown before the plane joins held_: a refused plane yields no plan, and an entry for it
        // would shift later plans onto the wrong planes.
        if (status != 0) throw std::runtime_error("the stream refused a plane that passed every check");
        // The reference keeps the Python plane alive while its plan is outstanding; the frame
        // arguments are kept because take_ready() has to describe the plane to the library a
        // second time.
        held_.emplace_back(plane, frame);
        return take_ready();
    }

    py::list finish() {
        {
            // The order of these two matters: destructors run in reverse, so lock_ is let go
            // before the interpreter's lock is taken back. The other way round, this thread could
            // wait for the interpreter while holding lock_, and a thread in take_ready() could
            // wait for lock_ while holding the interpreter.
            py::gil_scoped_release unlocked;
            const std::lock_guard<std::mutex> turn(lock_);
            zanfor_stream_finish(stream_.get());
        }
        return take_ready();
    }

    // process() uses this as its test for look-ahead. By the smooth // 2 rule, with lookahead
    // "on", a window of 10 gives 5 and process() refuses, while a window of 1 gives 0 and it still
    // works.
    uint32_t delay() const { return zanfor_stream_delay(stream_.get()); }

    // Leaves held_ alone: judging and applying are one library call under lock_, so the plan
    // belongs to this plane without any queue.
    py::dict process(const py::object &plane, const py::object &bits, const py::object &alignment,
                     const py::object &range, const py::object &interlaced) {
        if (delay() != 0) throw py::value_error("process() needs lookahead off: use push() and finish()");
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
        {
            py::gil_scoped_release unlocked;
            const std::lock_guard<std::mutex> turn(lock_);
            zanfor_stream_reset(stream_.get());
        }
        // Dropping the entries releases Python references, so it waits until the interpreter's
        // lock is back. It has to go with the reset: leftover entries would be paired with the
        // plans of later frames.
        held_.clear();
    }

private:
    // The held planes whose plans are ready, enhanced in place, with their
    // plans: a list of (plane, plan), oldest first.
    py::list take_ready() {
        py::list ready;
        for (;;) {
            ZanforFramePlan plan;
            {
                const std::lock_guard<std::mutex> turn(lock_);
                // A nonzero result means that no plan is ready and ends the loop. lock_ covers the
                // pop alone and is free again while the plane is enhanced.
                if (zanfor_stream_pop(stream_.get(), &plan) != 0) break;
            }
            // Named copies: Clang before 16 cannot capture structured bindings in a lambda.
            const py::object plane = held_.front().first;
            // A copy, not a reference, since pop_front() destroys the entry it comes from.
            const FrameArguments frame = held_.front().second;
            // Removed before the plan is applied, because that plan has already left the stream:
            // if the step below throws, queue and stream still line up for the next call.
            held_.pop_front();
            const int status =
                unlocked_on_plane(plane, Access::write, Taker::stream, frame.bits, [&](const PlaneArgument &luma) {
                    const ZanforPlane taken = stream_plane(luma, frame);
                    // Works from the popped plan and takes no stream, so lock_ is not needed here.
                    return zanfor_stream_apply_frame(&plan, &taken);
                });
            if (status != 0) throw py::value_error("a held plane was changed in size since it was pushed");
            ready.append(py::make_tuple(plane, plan_result(plan)));
        }
        return ready;
    }

    // One field, threshold_or_black, serves both modes, and the mode picks its key: mode 1 gives
    // "threshold", any other gives "black_level".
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
        result["frame"] = plan.frame;
        result["scene_cut"] = plan.scene_cut != 0;
        result["split_point"] = plan.split_point != 0;
        result["library_bytes"] = plan.library_bytes != 0;
        result["raw"] = mode_params(plan.mode, plan.raw);
        result["applied"] = mode_params(plan.mode, plan.applied);
        // With no base object given, pybind11 copies the 256 entries. The copy is needed because
        // the array outlives the plan, a local variable of the caller.
        result["map"] = py::array_t<uint8_t>(256, plan.map);
        return result;
    }

    std::unique_ptr<ZanforStream, StreamFree> stream_;
    std::mutex lock_;
    // Pushed, not yet handed back, with their keywords; touched with the
    // interpreter's lock only.
    std::deque<std::pair<py::object, FrameArguments>> held_;
};

// The array of keywords is indexed by setting id. A setting added to the enum needs a parameter
// and an entry here too: an entry left out would be a null pointer, which the loop dereferences.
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
    // Checked once every keyword is in place; a non-null result is the message Python gets as a
    // ValueError.
    if (const char *broken = zanfor_stream_check_settings(&settings)) throw py::value_error(broken);
    return std::make_unique<Stream>(settings);
}

}  // namespace

// pybind11 matches the constructor's keywords to make_stream's parameters by position, so both
// lists must keep the same order.
void bind_stream(py::module_ &module) {
    py::class_<Stream>(module, "Stream", R"(Enhancement across the frames of one video.

Hand process() every frame's luma plane in display order. smooth: the
window, in frames (0 to 250), over which the per-frame parameters are
smoothed; scene cuts restart it. active_area: "full" judges and enhances the
whole frame, "auto" only the picture inside steady near-black bars. edges:
"whole" gives the last width % 8 samples of each row the frame's map too,
"library" leaves them as the library does. range: "auto" (as each frame
says: full for a numpy plane), "full" or "limited" (16 to 235, kept within
them). lookahead: "off" smooths over earlier frames only, and process()
gives each frame back at once; "on" centres the window on each frame, so
fades are followed without lag: push() each frame and take the frames it
hands back, smooth // 2 frames later (delay), then finish() at the end.
With smooth=0, active_area="full" and edges="library" every frame gets
exactly the bytes of zanfor.enhance.

Both modes deepen the shadows and widen the contrast; neither brightens.
"black-stretch" (2) sets the black level of washed-out or foggy video and
lifts the deepest shadows back; "dark-curve" (1) deepens the regions below
a threshold taken from the frame's own brightness. For underexposed video a
brightening filter is the right tool.)")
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
        .def("push", &Stream::push, py::arg("plane"), py::kw_only(), py::arg("bits") = py::none(),
             py::arg("alignment") = "low", py::arg("range") = "full", py::arg("interlaced") = false,
             R"(Judges the next frame (reads it) and holds on to it.

The plane and keywords are process()'s. Returns the frames whose plans are
now ready, enhanced in place, as a list of (plane, plan), oldest first:
with lookahead "off" this frame at once, with "on" the frame smooth // 2
frames back (sooner at a scene cut). The plan is process()'s, with "frame"
(its number in the stream) and "split_point" (a fresh stream started here
gives the plans of this whole run from here on).)")
        .def("finish", &Stream::finish, "The end of the video: the frames still held, enhanced, as push() gives them.")
        .def_property_readonly("delay", &Stream::delay,
                               "How many frames push() may hold: smooth // 2 with lookahead \"on\", else 0.")
        .def("reset", &Stream::reset,
             "Forgets every earlier frame: the next one starts a new scene. Frames held are dropped, not enhanced.");
}

}  // namespace zanfor::python
