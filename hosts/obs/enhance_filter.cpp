// SPDX-License-Identifier: BSD-2-Clause
#include "enhance_filter.h"

#include "filter_settings.h"
#include "frame_formats.h"
#include "packed_luma.h"
#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

namespace zanfor_obs {
namespace {

// Why a frame was left as it came; said once per change in the log.
enum class Refusal { none, format, size, plane };

struct FrameShape {
    video_format format = VIDEO_FORMAT_NONE;
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const FrameShape &) const = default;
};

// OBS calls update, activate and deactivate on its UI thread and
// filter_video on its video thread, one frame after another. Only the video
// thread touches the stream; the other threads hand it new settings and a
// reset request, which it picks up before its next frame. The settings lock
// is held only to copy the settings, never across the library call.
struct EnhanceFilter {
    obs_source_t *self = nullptr;
    ZanforStream *stream = nullptr;

    std::mutex settings_lock;
    ZanforStreamSettings published{}; // guarded by settings_lock
    std::atomic<uint64_t> published_version{0};
    std::atomic<bool> reset_requested{false};

    // The video thread's own.
    uint64_t applied_version = 0;
    FrameShape last_shape;
    Refusal last_refusal = Refusal::none;
    PackedLuma packed;
};

void publish(EnhanceFilter &filter, obs_data_t *settings)
{
    const ZanforStreamSettings read = read_settings(settings);
    std::lock_guard<std::mutex> hold(filter.settings_lock);
    filter.published = read;
    filter.published_version.fetch_add(1, std::memory_order_release);
}

void take_new_settings(EnhanceFilter &filter)
{
    const uint64_t version = filter.published_version.load(std::memory_order_acquire);
    if (version == filter.applied_version)
        return;
    ZanforStreamSettings copy;
    {
        std::lock_guard<std::mutex> hold(filter.settings_lock);
        copy = filter.published;
    }
    filter.applied_version = version;
    // read_settings gives only valid settings, so this cannot refuse them.
    zanfor_stream_set_settings(filter.stream, &copy);
}

const char *parent_name(const EnhanceFilter &filter)
{
    obs_source_t *parent = obs_filter_get_parent(filter.self);
    return parent ? obs_source_get_name(parent) : obs_source_get_name(filter.self);
}

// One log line when frames start to pass through, or pass through for
// another reason; none while the same reason holds frame after frame.
void note(EnhanceFilter &filter, Refusal refusal, const FormatRule &rule, const obs_source_frame &frame)
{
    if (refusal == filter.last_refusal)
        return;
    filter.last_refusal = refusal;
    const char *source = parent_name(filter);
    switch (refusal) {
    case Refusal::none:
        return;
    case Refusal::format:
        blog(LOG_WARNING, "[zanfor-obs] '%s': %s frames pass through unchanged (%s)", source,
             rule.name, rule.why_not);
        return;
    case Refusal::size:
        blog(LOG_WARNING,
             "[zanfor-obs] '%s': %ux%u frames pass through unchanged (sizes %ux%u to %ux%u are enhanced)",
             source, frame.width, frame.height, ENHANCE_MIN_WIDTH, ENHANCE_MIN_HEIGHT,
             ZANFOR_STREAM_MAX_WIDTH, ZANFOR_STREAM_MAX_HEIGHT);
        return;
    case Refusal::plane:
        blog(LOG_WARNING, "[zanfor-obs] '%s': %s %ux%u frames with line size %u pass through unchanged",
             source, rule.name, frame.width, frame.height, frame.linesize[0]);
        return;
    }
}

// The luma as the stream layer takes it: the format's depth, the frame's
// range, and both fields when the user has the source deinterlaced (OBS
// frames do not say whether they are interlaced; the source's deinterlace
// mode is what OBS knows).
ZanforPlane luma_plane(const EnhanceFilter &filter, const FormatRule &rule, uint8_t *base, uint32_t stride,
                       const obs_source_frame &frame)
{
    ZanforPlane plane = zanfor_plane_8bit(base, stride, frame.width, frame.height);
    plane.bits = rule.bits;
    plane.alignment = rule.alignment;
    plane.range = frame.full_range ? ZANFOR_RANGE_FULL : ZANFOR_RANGE_LIMITED;
    obs_source_t *parent = obs_filter_get_parent(filter.self);
    plane.interlaced = parent && obs_source_get_deinterlace_mode(parent) != OBS_DEINTERLACE_MODE_DISABLE;
    return plane;
}

Refusal enhance(EnhanceFilter &filter, const FormatRule &rule, obs_source_frame &frame)
{
    if (rule.access == LumaAccess::pass_through)
        return Refusal::format;
    if (!zanfor_stream_size_accepted(frame.width, frame.height))
        return Refusal::size;
    if (rule.access == LumaAccess::in_place) {
        const ZanforPlane plane = luma_plane(filter, rule, frame.data[0], frame.linesize[0], frame);
        return zanfor_stream_process_frame(filter.stream, &plane, nullptr) ? Refusal::plane : Refusal::none;
    }
    if (frame.linesize[0] / 2 < frame.width)
        return Refusal::plane;
    filter.packed.gather(frame.data[0], frame.linesize[0], rule.luma_offset, frame.width, frame.height);
    const ZanforPlane plane = luma_plane(filter, rule, filter.packed.plane(), filter.packed.stride(), frame);
    if (zanfor_stream_process_frame(filter.stream, &plane, nullptr))
        return Refusal::plane;
    filter.packed.scatter(frame.data[0], frame.linesize[0], rule.luma_offset);
    return Refusal::none;
}

obs_source_frame *filter_video(void *data, obs_source_frame *frame)
{
    auto &filter = *static_cast<EnhanceFilter *>(data);
    take_new_settings(filter);

    // A new scene when the source was deactivated, or changed size or format.
    const FrameShape shape{frame->format, frame->width, frame->height};
    if (filter.reset_requested.exchange(false, std::memory_order_acq_rel) ||
        shape != filter.last_shape) {
        zanfor_stream_reset(filter.stream);
        if (shape != filter.last_shape)
            filter.last_refusal = Refusal::none; // a new shape refused is said again
        filter.last_shape = shape;
    }

    const FormatRule &rule = format_rule(frame->format);
    note(filter, enhance(filter, rule, *frame), rule, *frame);
    return frame;
}

const char *get_name(void *)
{
    return obs_module_text("ZanforFilter");
}

void *create(obs_data_t *settings, obs_source_t *self)
{
    auto *filter = new (std::nothrow) EnhanceFilter;
    if (!filter)
        return nullptr;
    filter->self = self;
    const ZanforStreamSettings initial = read_settings(settings);
    filter->stream = zanfor_stream_new(&initial);
    if (!filter->stream) {
        delete filter;
        return nullptr;
    }
    publish(*filter, settings);
    return filter;
}

void destroy(void *data)
{
    auto *filter = static_cast<EnhanceFilter *>(data);
    zanfor_stream_free(filter->stream);
    delete filter;
}

void update(void *data, obs_data_t *settings)
{
    publish(*static_cast<EnhanceFilter *>(data), settings);
}

void deactivate(void *data)
{
    static_cast<EnhanceFilter *>(data)->reset_requested.store(true, std::memory_order_release);
}

void get_defaults(obs_data_t *settings)
{
    set_default_settings(settings);
}

obs_properties_t *get_properties(void *)
{
    return make_properties();
}

obs_source_info make_info()
{
    obs_source_info info{};
    info.id = "zanfor_filter";
    info.type = OBS_SOURCE_TYPE_FILTER;
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_ASYNC;
    info.get_name = get_name;
    info.create = create;
    info.destroy = destroy;
    info.update = update;
    info.deactivate = deactivate;
    info.get_defaults = get_defaults;
    info.get_properties = get_properties;
    info.filter_video = filter_video;
    return info;
}

} // namespace

const obs_source_info &enhance_filter_info()
{
    static const obs_source_info info = make_info();
    return info;
}

} // namespace zanfor_obs
