// SPDX-License-Identifier: BSD-2-Clause
// The C interface of the stream layer: judging frames in order, applying
// plans anywhere.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "black_stretch.h"
#include "dark_curve.h"
#include "frame_analysis.h"
#include "frame_apply.h"
#include "stream_state.h"
#include "zanfor_stream.h"

namespace {

using zanfor::stream::Area;

// The library's limits on a plane.
constexpr uint32_t kMinWidth = 176, kMaxWidth = 1920;
constexpr uint32_t kMinHeight = 144, kMaxHeight = 1088;

bool plane_refused(const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height) {
    return base == nullptr || width < kMinWidth || width > kMaxWidth || height < kMinHeight || height > kMaxHeight ||
           stride < width;
}

bool same_params(const ZanforModeParams& a, const ZanforModeParams& b) {
    return a.threshold_or_black == b.threshold_or_black && a.gain == b.gain;
}

ZanforModeParams raw_params(const uint8_t* base, uint32_t stride, const Area& area, const ZanforStreamSettings& s) {
    const uint8_t* origin = base + static_cast<std::size_t>(area.y) * stride + area.x;
    const zanfor::FrameAnalysis a =
        zanfor::analyze_frame_mode(origin, stride, area.width, area.height, s.strength, s.mode);
    if (s.mode == 1) return ZanforModeParams{a.dark_curve.threshold, a.dark_curve.gain};
    return ZanforModeParams{a.black_stretch.black_level, a.black_stretch.gain};
}

// The value a C caller stored in an enum field. C++ may assume that an
// enum holds only the values its enumerators span, so a stray value is read
// as the integer it is before it is checked.
template <typename Enum>
int stored_value(const Enum& field) {
    static_assert(sizeof(Enum) == sizeof(int));
    int value;
    std::memcpy(&value, &field, sizeof value);
    return value;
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

void fill_map(ZanforFramePlan& plan) {
    if (plan.strength == 0) {
        for (unsigned p = 0; p < 256; ++p) plan.map[p] = static_cast<uint8_t>(p);
    } else if (plan.mode == 1) {
        // Samples at or above t keep their value.
        const auto t = static_cast<uint8_t>(plan.applied.threshold_or_black);
        const auto gain = static_cast<int16_t>(plan.applied.gain);
        for (unsigned p = 0; p < 256; ++p)
            plan.map[p] = p < t ? zanfor::dark_curve_sample(static_cast<uint8_t>(p), t, gain) : static_cast<uint8_t>(p);
    } else {
        zanfor::black_stretch_map(static_cast<uint8_t>(plan.applied.threshold_or_black),
                                  static_cast<uint16_t>(plan.applied.gain), plan.map);
    }
}

}  // namespace

extern "C" {

void zanfor_stream_default_settings(ZanforStreamSettings* settings) {
    if (settings == nullptr) return;
    *settings = ZanforStreamSettings{2, 5, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE};
}

const char* zanfor_stream_check_settings(const ZanforStreamSettings* settings) {
    if (settings == nullptr) return "settings: none given";
    if (settings->mode != 1 && settings->mode != 2) return "mode: use 1 (dark-curve) or 2 (black-stretch)";
    if (settings->strength > 10) return "strength: use 0 (no change) to 10";
    if (settings->smooth_frames > ZANFOR_STREAM_MAX_SMOOTH) return "smoothing: use 0 (off) to 250 frames";
    const int area = stored_value(settings->active_area);
    if (area != ZANFOR_ACTIVE_AREA_FULL && area != ZANFOR_ACTIVE_AREA_AUTO) return "active area: use full or auto";
    const int edges = stored_value(settings->edges);
    if (edges != ZANFOR_EDGES_WHOLE && edges != ZANFOR_EDGES_LIBRARY) return "edges: use whole or library";
    return nullptr;
}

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
        settings->smooth_frames != old.smooth_frames || settings->active_area != old.active_area)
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
}

int zanfor_stream_plan(ZanforStream* stream, const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height,
                       ZanforFramePlan* plan) {
    if (stream == nullptr || plan == nullptr || plane_refused(base, stride, width, height)) return 1;
    ZanforStream& s = *stream;
    const ZanforStreamSettings& settings = s.settings;
    if (width != s.width || height != s.height) {
        zanfor_stream_reset(stream);
        s.width = width;
        s.height = height;
    }

    const Area full{0, 0, width, height};
    const Area area = settings.active_area == ZANFOR_ACTIVE_AREA_AUTO
                          ? s.active_area.update(zanfor::stream::find_bars(base, stride, width, height), width, height)
                          : full;
    if (!(area == s.area)) {
        s.restart = true;
        s.have_thumbnail = false;
        s.area = area;
    }

    // The statistics first: the thumbnail's rows are then in the cache.
    const ZanforModeParams raw = raw_params(base, stride, area, settings);
    const uint8_t* origin = base + static_cast<std::size_t>(area.y) * stride + area.x;
    const zanfor::stream::Thumbnail thumbnail = zanfor::stream::make_thumbnail(origin, stride, area.width, area.height);
    const bool cut = judge_scene(s, thumbnail, settings.smooth_frames);
    s.window.push(raw);
    const ZanforModeParams applied = settings.smooth_frames == 0 ? raw : s.window.median();

    ZanforFramePlan& p = *plan;
    p.width = width;
    p.height = height;
    p.area_x = area.x;
    p.area_y = area.y;
    p.area_width = area.width;
    p.area_height = area.height;
    p.mode = settings.mode;
    p.strength = settings.strength;
    p.edges = settings.edges;
    p.scene_cut = cut ? 1 : 0;
    p.raw = raw;
    p.applied = applied;
    const bool library_edges = settings.edges == ZANFOR_EDGES_LIBRARY || width % 8 == 0;
    p.library_bytes = settings.strength == 0 || (area == full && library_edges && same_params(raw, applied)) ? 1 : 0;
    fill_map(p);
    return 0;
}

int zanfor_stream_apply(const ZanforFramePlan* plan, uint8_t* base, uint32_t stride, uint32_t width,
                        uint32_t height) {
    if (plan == nullptr || plane_refused(base, stride, width, height)) return 1;
    if (plan->width != width || plan->height != height) return 1;
    zanfor::stream::apply_plan(*plan, base, stride);
    return 0;
}

int zanfor_stream_process(ZanforStream* stream, uint8_t* base, uint32_t stride, uint32_t width, uint32_t height,
                          ZanforFramePlan* plan) {
    ZanforFramePlan local;
    ZanforFramePlan* used = plan != nullptr ? plan : &local;
    if (zanfor_stream_plan(stream, base, stride, width, height, used) != 0) return 1;
    return zanfor_stream_apply(used, base, stride, width, height);
}

}  // extern "C"
