// SPDX-License-Identifier: BSD-2-Clause
// The C interface of the stream layer: judging frames in order, applying
// plans anywhere.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "plane_analysis.h"
#include "frame_apply.h"
#include "judged_view.h"
#include "plan_map.h"
#include "plan_seal.h"
#include "stream_limits.h"
#include "stream_state.h"
#include "stored_value.h"
#include "zanfor_stream.h"

namespace {

using zanfor::stream::Area;

using zanfor::stream::stored_value;

bool plane_refused(const ZanforPlane* plane) {
    if (plane == nullptr || plane->base == nullptr) return true;
    if (!zanfor::stream::size_accepted(plane->width, plane->height) || !zanfor::stream::bits_accepted(plane->bits))
        return true;
    const uint64_t row_bytes = uint64_t{plane->width} * (plane->bits > 8 ? 2u : 1u);
    if (plane->stride < row_bytes) return true;
    // Words are read as 16-bit words: every row must start on an even address.
    if (plane->bits > 8 && ((reinterpret_cast<uintptr_t>(plane->base) | plane->stride) & 1u) != 0) return true;
    const uint32_t alignment = stored_value(plane->alignment), range = stored_value(plane->range);
    if (alignment != ZANFOR_ALIGN_LOW && alignment != ZANFOR_ALIGN_HIGH) return true;
    return range != ZANFOR_RANGE_AUTO && range != ZANFOR_RANGE_FULL && range != ZANFOR_RANGE_LIMITED;
}

// The range a frame is judged in: the settings', or the frame's own.
ZanforRange judged_range(const ZanforStreamSettings& settings, const ZanforPlane& plane) {
    const ZanforRange wanted = settings.range != ZANFOR_RANGE_AUTO ? settings.range : plane.range;
    return wanted == ZANFOR_RANGE_LIMITED ? ZANFOR_RANGE_LIMITED : ZANFOR_RANGE_FULL;
}

bool same_params(const ZanforModeParams& a, const ZanforModeParams& b) {
    return a.threshold_or_black == b.threshold_or_black && a.gain == b.gain;
}

ZanforModeParams raw_params(const uint8_t* base, uint32_t stride, const Area& area, const ZanforStreamSettings& s) {
    const uint8_t* origin = base + static_cast<std::size_t>(area.y) * stride + area.x;
    const ZanforFrameAnalysis a = zanfor::analyze_plane(origin, stride, area.width, area.height, s.strength, s.mode);
    if (s.mode == 1) return ZanforModeParams{a.dark_curve.threshold, a.dark_curve.gain};
    return ZanforModeParams{a.black_stretch.black_level, static_cast<int32_t>(a.black_stretch.gain)};
}

// The brightness in whole levels (the thumbnail's are 1/16), rounded down
// on both sides of 0 alike.
int32_t brightness_level(int64_t sixteenths) {
    const int64_t level = (sixteenths >= 0 ? sixteenths : sixteenths - 15) / 16;
    return static_cast<int32_t>(std::clamp<int64_t>(level, INT32_MIN, INT32_MAX));
}

// Half the window of a centred (look-ahead) stream: how many later frames
// a plan waits for; 0 without a look-ahead.
uint32_t lookahead_half(const ZanforStreamSettings& settings) {
    return settings.lookahead == ZANFOR_LOOKAHEAD_ON ? settings.smooth_frames / 2 : 0;
}

// The frames a scene's window holds: centred, as many on each side.
uint32_t window_frames(const ZanforStreamSettings& settings) {
    return settings.lookahead == ZANFOR_LOOKAHEAD_ON ? settings.smooth_frames / 2 * 2 + 1 : settings.smooth_frames;
}

// The applied parameters of the plans that wait for later frames of the
// scene, where those have come or the scene has ended: the window is then
// centred on each of them (narrower near the scene's ends).
void settle_waiting(ZanforStream& s, bool scene_ended) {
    const uint32_t half = lookahead_half(s.settings);
    const uint32_t first = s.plans.size() - s.waiting;
    uint32_t settled = 0;
    for (; settled < s.waiting; ++settled) {
        const uint32_t age = s.waiting - 1 - settled;
        if (!scene_ended && age < half) break;
        zanfor::stream::PendingPlan& entry = s.plans[first + settled];
        entry.plan.applied = s.settings.smooth_frames == 0 ? entry.plan.raw : s.window.centred(age, half);
        entry.applied_final = true;
    }
    s.waiting -= settled;
}

// Nothing after this point can tell the pending plans more: each is a split
// point only if it is known to be one now.
void decide_pending_now(ZanforStream& s) {
    for (uint32_t i = 0; i < s.plans.size(); ++i) s.plans[i].decide_now = true;
}

enum class SceneStep { kSame, kCut, kReturn };

// Whether the smoothing goes on, restarts, or takes up an earlier scene's
// window again at this frame; updates the scene state. A cut keeps the
// scene before it aside for a few frames: when the picture comes back to it
// (after a flash, or a frame or two of something else), the old scene's
// window is taken up again, and the frames between count as its last frame,
// so the window spans as many frames as it would have.
SceneStep judge_scene(ZanforStream& s, const zanfor::stream::Thumbnail& thumbnail, uint64_t frame) {
    using zanfor::stream::compare_thumbnails;
    using zanfor::stream::EarlierScene;
    using zanfor::stream::ThumbnailChange;
    const bool restart = s.restart || !s.have_thumbnail;
    int32_t back = -1;
    SceneStep step = SceneStep::kSame;
    ThumbnailChange change{0, false};
    if (restart) {
        step = SceneStep::kCut;
    } else if ((back = s.earlier.find_newest([&](const EarlierScene& e) {
                    change = compare_thumbnails(e.thumbnail, thumbnail);
                    return !change.cut;
                })) >= 0) {
        step = SceneStep::kReturn;
    } else if ((change = compare_thumbnails(s.thumbnail, thumbnail)).cut) {
        step = SceneStep::kCut;
    }
    // The frames before a cut or a return never see the frames after it.
    if (step != SceneStep::kSame) settle_waiting(s, true);
    if (step == SceneStep::kReturn) {
        const EarlierScene& earlier = s.earlier[static_cast<uint32_t>(back)];
        // Frames from the cut that left that scene on depend on it now.
        for (uint32_t i = 0; i < s.plans.size(); ++i)
            if (s.plans[i].plan.frame >= earlier.cut_frame) s.plans[i].candidate = false;
        s.window = earlier.window;
        s.brightness = earlier.brightness + change.overall;
        const ZanforModeParams last = s.window.newest();
        const int32_t last_brightness = s.window.newest_brightness();
        for (uint64_t between = earlier.cut_frame; between < frame; ++between) s.window.push(last, last_brightness);
        s.earlier.drop_from(static_cast<uint32_t>(back));
    } else if (step == SceneStep::kCut) {
        if (restart) {
            s.earlier.clear();
        } else if (zanfor::stream::EarlierScenes::return_frames(s.settings.smooth_frames) > 0) {
            s.earlier.keep(EarlierScene{s.window, s.thumbnail, frame, s.brightness});
        }
        s.window.restart(window_frames(s.settings), s.settings.mode);
        // Summed from the scene's first frame, as a fresh stream would.
        s.brightness = 0;
    } else {
        s.brightness += change.overall;
    }
    s.thumbnail = thumbnail;
    s.have_thumbnail = true;
    s.restart = false;
    return step;
}

// Whether the oldest plan may come out, and whether it is a split point: a
// restart that no later frame took back to a scene before it, with no such
// scene still kept, and the active areas a fresh run would find.
bool split_known(const ZanforStream& s, const zanfor::stream::PendingPlan& entry, bool& split) {
    using Verdict = zanfor::stream::FreshAreaWatch::Verdict;
    split = false;
    if (!entry.candidate || entry.area.verdict() == Verdict::kDifferent) return true;
    const bool returns_open = s.earlier.holds_one_left_by(entry.plan.frame);
    const bool area_open = entry.area.verdict() == Verdict::kOpen;
    split = !returns_open && !area_open;
    // The look-ahead's frames are all there, or nothing more will come.
    const bool last_chance = entry.decide_now || s.frames - 1 - entry.plan.frame >= lookahead_half(s.settings);
    return split || last_chance;
}

// A rectangle of the judged view as the frame's rectangle: k times as
// large, cut at the frame's edges.
Area frame_area(const Area& view, uint32_t k, uint32_t width, uint32_t height) {
    const uint32_t x_end = std::min(k * (view.x + view.width), width);
    const uint32_t y_end = std::min(k * (view.y + view.height), height);
    return Area{k * view.x, k * view.y, x_end - k * view.x, y_end - k * view.y};
}

}  // namespace

extern "C" {

ZanforStream* zanfor_stream_new(const ZanforStreamSettings* settings) {
    if (zanfor_stream_check_settings(settings) != nullptr) return nullptr;
    // malloc rather than new: a host written in C links no C++ allocator.
    void* memory = std::malloc(sizeof(ZanforStream));
    if (memory == nullptr) return nullptr;
    auto* stream = new (memory) ZanforStream;
    stream->settings = *settings;
    return stream;
}

void zanfor_stream_free(ZanforStream* stream) {
    if (stream == nullptr) return;
    stream->~ZanforStream();
    std::free(stream);
}

int zanfor_stream_set_settings(ZanforStream* stream, const ZanforStreamSettings* settings) {
    if (stream == nullptr || zanfor_stream_check_settings(settings) != nullptr) return 1;
    ZanforStream& s = *stream;
    const ZanforStreamSettings& old = s.settings;
    // The window holds parameters of one mode and strength on one area.
    if (settings->mode != old.mode || settings->strength != old.strength ||
        settings->smooth_frames != old.smooth_frames || settings->active_area != old.active_area ||
        settings->range != old.range || settings->lookahead != old.lookahead) {
        // The frames pushed so far end their scene under the old settings.
        settle_waiting(s, true);
        s.earlier.clear();
        s.restart = true;
        if (settings->active_area != old.active_area) {
            s.active_area.restart();
            for (uint32_t i = 0; i < s.plans.size(); ++i) s.plans[i].area.settle();
        }
        decide_pending_now(s);
    }
    s.settings = *settings;
    return 0;
}

void zanfor_stream_reset(ZanforStream* stream) {
    if (stream == nullptr) return;
    stream->restart = true;
    stream->have_thumbnail = false;
    stream->active_area.restart();
    stream->earlier.clear();
    stream->plans.clear();
    stream->waiting = 0;
}

ZanforPlane zanfor_plane_8bit(uint8_t* base, uint32_t stride, uint32_t width, uint32_t height) {
    return ZanforPlane{base, stride, width, height, 8, ZANFOR_ALIGN_LOW, ZANFOR_RANGE_FULL, 0};
}

int zanfor_stream_push(ZanforStream* stream, const ZanforPlane* plane) {
    if (stream == nullptr || plane_refused(plane) || stream->plans.full()) return 1;
    ZanforStream& s = *stream;
    const ZanforStreamSettings& settings = s.settings;
    const uint32_t width = plane->width, height = plane->height;
    if (width != s.width || height != s.height || plane->bits != s.bits) {
        // A new scene whose bars are judged afresh; the plans pending keep theirs.
        settle_waiting(s, true);
        s.earlier.clear();
        s.restart = true;
        s.have_thumbnail = false;
        s.active_area.restart();
        for (uint32_t i = 0; i < s.plans.size(); ++i) s.plans[i].area.settle();
        s.width = width;
        s.height = height;
        s.bits = plane->bits;
    }

    const ZanforRange range = judged_range(settings, *plane);
    const bool auto_area = settings.active_area == ZANFOR_ACTIVE_AREA_AUTO;
    zanfor::stream::ViewPlane view;
    if (!s.view.build(*plane, range, auto_area, view)) return 1;

    const Area full{0, 0, view.width, view.height};
    zanfor::stream::Bars bars, before;
    bool had_before = false;
    Area area = full;
    if (auto_area) {
        // The frames before that the next frames' areas still see.
        had_before = s.active_area.steadiest(before, zanfor::stream::ActiveArea::kHistory - 1);
        bars = zanfor::stream::find_bars(view.base, view.stride, view.width, view.height);
        area = s.active_area.update(bars, view.width, view.height);
    }
    if (!(area == s.area)) {
        s.restart = true;
        s.have_thumbnail = false;
        s.area = area;
    }

    // The statistics first: the thumbnail's rows are then in the cache.
    const ZanforModeParams raw = raw_params(view.base, view.stride, area, settings);
    const uint8_t* origin = view.base + static_cast<std::size_t>(area.y) * view.stride + area.x;
    const zanfor::stream::Thumbnail thumbnail = zanfor::stream::make_thumbnail(origin, view.stride, area.width, area.height);
    const uint64_t frame = s.frames++;
    const SceneStep step = judge_scene(s, thumbnail, frame);
    s.window.push(raw, brightness_level(s.brightness));
    if (auto_area)
        for (uint32_t i = 0; i < s.plans.size(); ++i) s.plans[i].area.next(bars, area, view.width, view.height);

    zanfor::stream::PendingPlan& entry = s.plans.add();
    ZanforFramePlan& p = entry.plan;
    p.frame = frame;
    p.width = width;
    p.height = height;
    p.bits = plane->bits;
    p.range = range;
    const Area written = frame_area(area, view.decimation, width, height);
    p.area_x = written.x;
    p.area_y = written.y;
    p.area_width = written.width;
    p.area_height = written.height;
    p.mode = settings.mode;
    p.strength = settings.strength;
    p.edges = settings.edges;
    p.scene_cut = step == SceneStep::kCut ? 1 : 0;
    p.raw = raw;
    entry.candidate = step == SceneStep::kCut;
    entry.library_plane = zanfor::stream::is_library_plane(*plane, range);
    if (entry.candidate && auto_area) entry.area.start(had_before, before, bars, area, view.width, view.height);
    if (settings.lookahead == ZANFOR_LOOKAHEAD_ON) {
        ++s.waiting;
        settle_waiting(s, false);
    } else {
        p.applied = settings.smooth_frames == 0 ? raw : s.window.follow();
        entry.applied_final = true;
    }
    s.earlier.expire(s.frames, zanfor::stream::EarlierScenes::return_frames(settings.smooth_frames));
    return 0;
}

int zanfor_stream_pop(ZanforStream* stream, ZanforFramePlan* plan) {
    if (stream == nullptr || plan == nullptr || stream->plans.size() == 0) return 1;
    zanfor::stream::PendingPlan& entry = stream->plans[0];
    bool split = false;
    if (!entry.applied_final || !split_known(*stream, entry, split)) return 1;
    ZanforFramePlan& p = entry.plan;
    p.split_point = split ? 1 : 0;
    const bool full = p.area_x == 0 && p.area_y == 0 && p.area_width == p.width && p.area_height == p.height;
    const bool library_edges = p.edges == ZANFOR_EDGES_LIBRARY || p.width % 8 == 0;
    p.library_bytes =
        entry.library_plane && (p.strength == 0 || (full && library_edges && same_params(p.raw, p.applied))) ? 1 : 0;
    const zanfor::stream::ByteMap map = zanfor::stream::plan_map(p);
    std::memcpy(p.map, map.data(), sizeof p.map);
    zanfor::stream::seal_plan(p);
    *plan = p;
    stream->plans.drop_oldest();
    return 0;
}

void zanfor_stream_finish(ZanforStream* stream) {
    if (stream == nullptr) return;
    ZanforStream& s = *stream;
    settle_waiting(s, true);
    // No frame comes after the last: nothing can return to an earlier
    // scene, and every later area a fresh run would find is known.
    s.earlier.clear();
    for (uint32_t i = 0; i < s.plans.size(); ++i) s.plans[i].area.settle();
    decide_pending_now(s);
    s.restart = true;
}

uint32_t zanfor_stream_delay(const ZanforStream* stream) {
    return stream == nullptr ? 0 : lookahead_half(stream->settings);
}

int zanfor_stream_plan_frame(ZanforStream* stream, const ZanforPlane* plane, ZanforFramePlan* plan) {
    // The plan handed out must be this frame's: none while earlier frames'
    // plans still wait to be popped (look-ahead was on until now).
    if (stream == nullptr || plan == nullptr || zanfor_stream_delay(stream) != 0 || stream->plans.size() != 0)
        return 1;
    if (zanfor_stream_push(stream, plane) != 0) return 1;
    return zanfor_stream_pop(stream, plan);
}

int zanfor_stream_apply_frame(const ZanforFramePlan* plan, const ZanforPlane* plane) {
    if (plan == nullptr || plane_refused(plane)) return 1;
    if (!zanfor::stream::plan_is_sound(*plan, plane->width, plane->height, plane->bits)) return 1;
    zanfor::stream::apply_plan(*plan, *plane);
    return 0;
}

int zanfor_stream_process_frame(ZanforStream* stream, const ZanforPlane* plane, ZanforFramePlan* plan) {
    ZanforFramePlan local;
    ZanforFramePlan* used = plan != nullptr ? plan : &local;
    if (zanfor_stream_plan_frame(stream, plane, used) != 0) return 1;
    return zanfor_stream_apply_frame(used, plane);
}

int zanfor_stream_plan(ZanforStream* stream, const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height,
                       ZanforFramePlan* plan) {
    // The plane is only read.
    const ZanforPlane plane = zanfor_plane_8bit(const_cast<uint8_t*>(base), stride, width, height);
    return zanfor_stream_plan_frame(stream, &plane, plan);
}

int zanfor_stream_apply(const ZanforFramePlan* plan, uint8_t* base, uint32_t stride, uint32_t width,
                        uint32_t height) {
    const ZanforPlane plane = zanfor_plane_8bit(base, stride, width, height);
    return zanfor_stream_apply_frame(plan, &plane);
}

int zanfor_stream_process(ZanforStream* stream, uint8_t* base, uint32_t stride, uint32_t width, uint32_t height,
                          ZanforFramePlan* plan) {
    const ZanforPlane plane = zanfor_plane_8bit(base, stride, width, height);
    return zanfor_stream_process_frame(stream, &plane, plan);
}

}  // extern "C"
