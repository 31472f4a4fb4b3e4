// SPDX-License-Identifier: BSD-2-Clause
// The C interface of the stream layer: judging frames in order, applying
// plans anywhere.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "frame_analysis.h"
#include "frame_apply.h"
#include "judged_view.h"
#include "plan_map.h"
#include "plan_seal.h"
#include "stream_limits.h"
#include "stream_state.h"
#include "zanfor_stream.h"

namespace {

using zanfor::stream::Area;

// The value a C caller stored in an enum field. C++ may assume that an
// enum holds only the values its enumerators span, so a stray value is read
// as the integer it is before it is checked.
template <typename Enum>
uint32_t stored_value(const Enum& field) {
    static_assert(sizeof(Enum) == sizeof(uint32_t));
    uint32_t value;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

bool plane_refused(const ZanforPlane* plane) {
    if (plane == nullptr || plane->base == nullptr) return true;
    if (!zanfor::stream::size_accepted(plane->width, plane->height) || !zanfor::stream::bits_accepted(plane->bits))
        return true;
    const uint64_t row_bytes = uint64_t{plane->width} * (plane->bits > 8 ? 2u : 1u);
    if (plane->stride < row_bytes) return true;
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
    const zanfor::FrameAnalysis a =
        zanfor::analyze_frame_mode(origin, stride, area.width, area.height, s.strength, s.mode);
    if (s.mode == 1) return ZanforModeParams{a.dark_curve.threshold, a.dark_curve.gain};
    return ZanforModeParams{a.black_stretch.black_level, static_cast<int32_t>(a.black_stretch.gain)};
}

// Whether the smoothing restarts at this frame; updates the scene state.
// A cut keeps the scene before it aside for a few frames: when the picture
// comes back to it (after a flash, or a frame or two of something else),
// the old scene's window is taken up again, without the frames between.
bool judge_scene(ZanforStream& s, const zanfor::stream::Thumbnail& thumbnail, uint32_t smooth_frames) {
    using zanfor::stream::is_scene_cut;
    const bool restart = s.restart || !s.have_thumbnail;
    bool cut = restart;
    if (!restart && s.earlier.frames_left > 0 && !is_scene_cut(s.earlier.thumbnail, thumbnail)) {
        // The frames between count as the last frame before them, so the
        // window spans as many frames as it would have.
        s.window = s.earlier.window;
        const ZanforModeParams last = s.window.newest();
        for (uint32_t i = s.earlier.frames_left; i <= ZanforStream::kReturnFrames; ++i) s.window.push(last);
        s.earlier.frames_left = 0;
    } else if (!restart && is_scene_cut(s.thumbnail, thumbnail)) {
        if (s.earlier.frames_left == 0) {
            s.earlier.window = s.window;
            s.earlier.thumbnail = s.thumbnail;
        }
        s.earlier.frames_left = ZanforStream::kReturnFrames;
        cut = true;
    } else if (s.earlier.frames_left > 0) {
        --s.earlier.frames_left;
    }
    if (restart) s.earlier.frames_left = 0;
    if (cut) s.window.restart(smooth_frames);
    s.thumbnail = thumbnail;
    s.have_thumbnail = true;
    s.restart = false;
    return cut;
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
    const ZanforStreamSettings& old = stream->settings;
    // The window holds parameters of one mode and strength on one area.
    if (settings->mode != old.mode || settings->strength != old.strength ||
        settings->smooth_frames != old.smooth_frames || settings->active_area != old.active_area ||
        settings->range != old.range || settings->lookahead != old.lookahead)
        stream->restart = true;
    if (settings->active_area != old.active_area) stream->active_area.restart();
    stream->settings = *settings;
    return 0;
}

void zanfor_stream_reset(ZanforStream* stream) {
    if (stream == nullptr) return;
    stream->restart = true;
    stream->have_thumbnail = false;
    stream->active_area.restart();
    stream->ready = false;
    stream->pristine = true;
}

ZanforPlane zanfor_plane_8bit(uint8_t* base, uint32_t stride, uint32_t width, uint32_t height) {
    return ZanforPlane{base, stride, width, height, 8, ZANFOR_ALIGN_LOW, ZANFOR_RANGE_FULL, 0};
}

int zanfor_stream_push(ZanforStream* stream, const ZanforPlane* plane) {
    if (stream == nullptr || plane_refused(plane)) return 1;
    ZanforStream& s = *stream;
    const ZanforStreamSettings& settings = s.settings;
    const uint32_t width = plane->width, height = plane->height;
    if (width != s.width || height != s.height || plane->bits != s.bits) {
        zanfor_stream_reset(stream);
        s.width = width;
        s.height = height;
        s.bits = plane->bits;
    }

    const ZanforRange range = judged_range(settings, *plane);
    const bool auto_area = settings.active_area == ZANFOR_ACTIVE_AREA_AUTO;
    zanfor::stream::ViewPlane view;
    if (!s.view.build(*plane, range, auto_area, view)) return 1;

    const Area full{0, 0, view.width, view.height};
    const Area area =
        auto_area ? s.active_area.update(zanfor::stream::find_bars(view.base, view.stride, view.width, view.height),
                                         view.width, view.height)
                  : full;
    if (!(area == s.area)) {
        s.restart = true;
        s.have_thumbnail = false;
        s.area = area;
    }

    // The statistics first: the thumbnail's rows are then in the cache.
    const ZanforModeParams raw = raw_params(view.base, view.stride, area, settings);
    const uint8_t* origin = view.base + static_cast<std::size_t>(area.y) * view.stride + area.x;
    const zanfor::stream::Thumbnail thumbnail = zanfor::stream::make_thumbnail(origin, view.stride, area.width, area.height);
    const bool cut = judge_scene(s, thumbnail, settings.smooth_frames);
    s.window.push(raw);
    const ZanforModeParams applied = settings.smooth_frames == 0 ? raw : s.window.median();

    ZanforFramePlan& p = s.pending;
    std::memset(&p, 0, sizeof p);
    p.frame = s.frames++;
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
    p.scene_cut = cut ? 1 : 0;
    // For now only the first frame after a reset is known to depend on
    // nothing before it.
    p.split_point = s.pristine ? 1 : 0;
    s.pristine = false;
    p.raw = raw;
    p.applied = applied;
    const bool library_edges = settings.edges == ZANFOR_EDGES_LIBRARY || width % 8 == 0;
    p.library_bytes = zanfor::stream::is_library_plane(*plane, range) &&
                              (settings.strength == 0 || (area == full && library_edges && same_params(raw, applied)))
                          ? 1
                          : 0;
    const zanfor::stream::ByteMap map = zanfor::stream::plan_map(p);
    std::memcpy(p.map, map.data(), sizeof p.map);
    zanfor::stream::seal_plan(p);
    s.ready = true;
    return 0;
}

int zanfor_stream_pop(ZanforStream* stream, ZanforFramePlan* plan) {
    if (stream == nullptr || plan == nullptr || !stream->ready) return 1;
    *plan = stream->pending;
    stream->ready = false;
    return 0;
}

void zanfor_stream_finish(ZanforStream* stream) {
    if (stream == nullptr) return;
    stream->restart = true;
}

uint32_t zanfor_stream_delay(const ZanforStream* stream) {
    if (stream == nullptr || stream->settings.lookahead != ZANFOR_LOOKAHEAD_ON) return 0;
    return stream->settings.smooth_frames / 2;
}

int zanfor_stream_plan_frame(ZanforStream* stream, const ZanforPlane* plane, ZanforFramePlan* plan) {
    if (stream == nullptr || plan == nullptr || zanfor_stream_delay(stream) != 0) return 1;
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
