// SPDX-License-Identifier: BSD-2-Clause
#include "obs_session.h"

#include "zanfor_rizazeridez.h"

#include <X11/Xlib.h>
#include <obs-nix-platform.h>
#include <util/base.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zanfor_obs_test {
namespace {

using Clock = std::chrono::steady_clock;
// Limit for each wait on libobs's own threads, so that a stuck chain fails the test instead of
// hanging it.
constexpr auto frame_timeout = std::chrono::seconds(20);

// Guards log_lines, since libobs may log from several threads.
std::mutex log_lock;
std::vector<std::string> log_lines;

void log_handler(int level, const char *format, va_list args, void *)
{
    // Longer messages are cut at 4095 characters; vsnprintf keeps the last byte for the
    // terminator.
    char line[4096];
    std::vsnprintf(line, sizeof line, format, args);
    std::lock_guard<std::mutex> hold(log_lock);
    log_lines.emplace_back(line);
    // Lower levels are more severe in libobs, so this echoes warnings and errors. Printing under
    // the lock keeps lines from different threads in the order they are stored.
    if (level <= LOG_WARNING)
        std::fprintf(stderr, "libobs: %s\n", line);
}

// What the probe filter saw of the last frame, and when the timing filter
// before the enhancement let it through.
struct ProbeState {
    std::mutex lock;
    std::condition_variable seen;
    TestFrame frame;
    uint64_t timestamp = 0;
    // Written by timer_filter only; in a chain without the timer it keeps an older value and
    // seconds means nothing.
    Clock::time_point before;
    double seconds = 0;
};
// One state for the whole process, handed to each probe and timer by filter_create. Two chains
// pushing at the same time would overwrite each other's frame and times.
ProbeState probe;
// Unique over every chain, so that a frame is never taken for an earlier one.
uint64_t last_timestamp = 0;

obs_source_frame *timer_filter(void *, obs_source_frame *frame)
{
    std::lock_guard<std::mutex> hold(probe.lock);
    probe.before = Clock::now();
    return frame;
}

obs_source_frame *probe_filter(void *, obs_source_frame *frame)
{
    // Read before the copy and the lock, so that neither is counted in the filter's time.
    const Clock::time_point after = Clock::now();
    TestFrame copy = frame_layout(frame->format, frame->width, frame->height);
    for (size_t p = 0; p < copy.planes.size(); ++p) {
        Plane &plane = copy.planes[p];
        // Row by row, because the linesize OBS chose may differ from the one frame_layout gives.
        // Only the row_bytes of picture are taken; the padding in the copy stays zero.
        for (uint32_t y = 0; y < plane.rows; ++y)
            std::memcpy(plane.bytes.data() + static_cast<size_t>(y) * plane.linesize,
                        frame->data[p] + static_cast<size_t>(y) * frame->linesize[p], plane.row_bytes);
    }
    {
        // The lock is held just for the move and the two numbers, and frame, timestamp and seconds
        // change together, so a waiting push never sees a mix of two frames.
        std::lock_guard<std::mutex> hold(probe.lock);
        probe.frame = std::move(copy);
        probe.timestamp = frame->timestamp;
        probe.seconds = std::chrono::duration<double>(after - probe.before).count();
    }
    probe.seen.notify_all();
    return frame;
}

// The library called directly on data[0], in the filter's place: what the
// filter costs more than the library is measured against this.
struct LibraryCall {
    EnhanceMode mode;
    EnhanceStrength strength;
};

void *library_create(obs_data_t *settings, obs_source_t *)
{
    const bool dark_curve = std::strcmp(obs_data_get_string(settings, "mode"), "dark-curve") == 0;
    // The settings are read once, here. No update callback is registered for this filter, so
    // Chain::update does not change its mode or strength. library_destroy deletes the object.
    return new LibraryCall{dark_curve ? ENHANCE_MODE_DARK_CURVE : ENHANCE_MODE_BLACK_STRETCH,
                           static_cast<EnhanceStrength>(obs_data_get_int(settings, "strength"))};
}
void library_destroy(void *data)
{
    delete static_cast<LibraryCall *>(data);
}
obs_source_frame *library_filter(void *data, obs_source_frame *frame)
{
    const auto &call = *static_cast<LibraryCall *>(data);
    // Takes data[0] as a plane of one-byte luma, which fits I420 or NV12 but not packed formats
    // such as YUY2.
    ContrastEnhanceInterface(frame->data[0], frame->linesize[0], frame->width, frame->height, call.mode,
                             call.strength);
    return frame;
}

// Only its address is used: libobs takes a null from create as a failure, so the camera must
// return something.
int camera_tag;
void *camera_create(obs_data_t *, obs_source_t *)
{
    return &camera_tag;
}
void *filter_create(obs_data_t *, obs_source_t *)
{
    // The probe is static, which is why the matching destroy callback must not free it.
    return &probe;
}
void nothing_to_destroy(void *) {}
const char *camera_name(void *)
{
    return "zanfor test camera";
}
const char *probe_name(void *)
{
    return "zanfor test probe";
}

void register_test_sources()
{
    obs_source_info camera{};
    camera.id = "zanfor_test_camera";
    camera.type = OBS_SOURCE_TYPE_INPUT;
    // An async source has no render callback; its frames come from obs_source_output_video in
    // Chain::push.
    camera.output_flags = OBS_SOURCE_ASYNC_VIDEO;
    camera.get_name = camera_name;
    camera.create = camera_create;
    camera.destroy = nothing_to_destroy;
    obs_register_source(&camera);

    // One struct serves three registrations, as obs_register_source copies it. Fields not set
    // again carry over, so the library filter must replace create and destroy as well as the id
    // and callback; otherwise library_filter would be given the probe.
    obs_source_info filter{};
    filter.type = OBS_SOURCE_TYPE_FILTER;
    filter.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_ASYNC;
    filter.get_name = probe_name;
    filter.create = filter_create;
    filter.destroy = nothing_to_destroy;
    filter.id = "zanfor_test_probe";
    filter.filter_video = probe_filter;
    obs_register_source(&filter);
    filter.id = "zanfor_test_timer";
    filter.filter_video = timer_filter;
    obs_register_source(&filter);

    filter.id = library_filter_id;
    filter.create = library_create;
    filter.destroy = library_destroy;
    filter.filter_video = library_filter;
    obs_register_source(&filter);
}

std::string started;
// Needed beside started, whose empty string also means success.
bool tried = false;
Display *display = nullptr;

// The module as libobs's own search finds it, or empty paths.
ModuleLocation found_by_search(const ModuleLocation &search)
{
    obs_add_module_path(search.binary.c_str(), search.data_dir.c_str());
    ModuleLocation found;
    // This only lists modules and loads none. The lambda captures nothing, as a C callback
    // requires, and gets the result through param. If the name turns up twice, the last one wins.
    obs_find_modules2(
        [](void *param, const obs_module_info2 *info) {
            if (std::strcmp(info->name, "zanfor-obs") == 0) {
                auto *where = static_cast<ModuleLocation *>(param);
                where->binary = info->bin_path;
                where->data_dir = info->data_path;
            }
        },
        &found);
    return found;
}

// The order matters: the log handler comes first so that startup messages are kept, the platform
// and display must be set before obs_startup, and video must run before the module is loaded. Each
// failure returns at once and leaves the cleanup to stop_obs.
std::string start_once(ModuleLocation module)
{
    base_set_log_handler(log_handler, nullptr);
    display = XOpenDisplay(nullptr);
    if (!display)
        return "no X display (DISPLAY is not set or the server is gone)";
    obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(display);
    if (!obs_startup("en-US", nullptr, nullptr))
        return "obs_startup failed";

    obs_video_info video{};
    video.graphics_module = "libobs-opengl";
    video.fps_num = 60;
    video.fps_den = 1;
    // The size of the output canvas only; the frames pushed through the camera may be larger, such
    // as the 1080p ones of the overhead program.
    video.base_width = video.output_width = 320;
    video.base_height = video.output_height = 240;
    video.output_format = VIDEO_FORMAT_NV12;
    video.gpu_conversion = true;
    video.colorspace = VIDEO_CS_709;
    video.range = VIDEO_RANGE_PARTIAL;
    video.scale_type = OBS_SCALE_BICUBIC;
    const int video_status = obs_reset_video(&video);
    if (video_status != OBS_VIDEO_SUCCESS)
        return "obs_reset_video failed with " + std::to_string(video_status);

    register_test_sources();

    if (module.by_search) {
        // Kept because module is overwritten with the result, and the message below names the
        // folder searched.
        const ModuleLocation search = module;
        module = found_by_search(search);
        if (module.binary.empty())
            return "libobs found no zanfor-obs module in " + search.binary;
    }

    obs_module_t *loaded = nullptr;
    const int open_status = obs_open_module(&loaded, module.binary.c_str(), module.data_dir.c_str());
    if (open_status != MODULE_SUCCESS)
        return "obs_open_module(" + module.binary + ") failed with " + std::to_string(open_status);
    if (!obs_init_module(loaded))
        return "obs_init_module failed";
    return "";
}

} // namespace

std::string start_obs(const ModuleLocation &module)
{
    if (!tried) {
        // Set before the attempt and not cleared by stop_obs, so neither a failed start nor a
        // stopped libobs is started again, and the module given by later calls is ignored.
        tried = true;
        started = start_once(module);
    }
    return started;
}

void stop_obs()
{
    // Also works after a failed start or none at all. The display is closed last because libobs
    // uses it until it has shut down.
    if (obs_initialized())
        obs_shutdown();
    if (display)
        XCloseDisplay(display);
    display = nullptr;
}

std::vector<std::string> take_log()
{
    std::lock_guard<std::mutex> hold(log_lock);
    std::vector<std::string> lines;
    // The swap hands over the lines and leaves the shared list empty in one step, so no line is
    // lost or returned twice.
    lines.swap(log_lines);
    return lines;
}

Chain::Chain(obs_data_t *settings, bool timed, const char *filter_id)
{
    camera_ = obs_source_create_private("zanfor_test_camera", "camera", nullptr);
    // Every frame is shown as it comes, whatever its timestamp.
    obs_source_set_async_unbuffered(camera_, true);
    // Added ahead of the enhancement filter so that its clock reading comes just before that
    // filter runs.
    if (timed) {
        timer_ = obs_source_create_private("zanfor_test_timer", "timer", nullptr);
        obs_source_filter_add(camera_, timer_);
    }
    filter_ = obs_source_create_private(filter_id, "enhance", settings);
    probe_ = obs_source_create_private("zanfor_test_probe", "probe", nullptr);
    if (!camera_ || !filter_ || !probe_)
        throw std::runtime_error("could not create the test chain");
    // Async filters run in the order they were added.
    obs_source_filter_add(camera_, filter_);
    obs_source_filter_add(camera_, probe_);
    // Being on an output channel makes the camera active, the state deactivate_and_reactivate
    // later takes away and restores.
    obs_set_output_source(0, camera_);
}

Chain::~Chain()
{
    // The channel lets go of the camera before the chain is taken apart. Filters then go in the
    // reverse of the order they were added; timer_ is null in an untimed chain. Removing a filter
    // detaches it from the camera, and the release gives up the chain's own reference.
    obs_set_output_source(0, nullptr);
    for (obs_source_t *filter : {probe_, filter_, timer_}) {
        if (filter) {
            obs_source_filter_remove(camera_, filter);
            obs_source_release(filter);
        }
    }
    obs_source_release(camera_);
}

TestFrame Chain::push(const TestFrame &frame, bool full_range)
{
    obs_source_frame out{};
    for (size_t p = 0; p < frame.planes.size(); ++p) {
        // OBS copies the frame before its filters see it.
        out.data[p] = const_cast<uint8_t *>(frame.planes[p].bytes.data());
        out.linesize[p] = frame.planes[p].linesize;
    }
    out.width = frame.width;
    out.height = frame.height;
    out.format = frame.format;
    // The first frame gets 1 while probe.timestamp starts at 0, so the wait below cannot be
    // satisfied before a frame has arrived.
    out.timestamp = ++last_timestamp;
    out.full_range = full_range;
    // Fills the matrix and range limits for the same range as full_range, so the frame's colour
    // description agrees with its flag.
    video_format_get_parameters_for_format(VIDEO_CS_709, full_range ? VIDEO_RANGE_FULL : VIDEO_RANGE_PARTIAL,
                                           frame.format, out.color_matrix, out.color_range_min,
                                           out.color_range_max);

    std::unique_lock<std::mutex> hold(probe.lock);
    hold.unlock();
    obs_source_output_video(camera_, &out);
    hold.lock();
    // The mutex is free while the frame is output, as the filters need it. The condition compares
    // timestamps instead of relying on the notification, so a frame the probe saw before this wait
    // began is still found.
    if (!probe.seen.wait_for(hold, frame_timeout, [&] { return probe.timestamp == out.timestamp; }))
        throw std::runtime_error("the probe never saw the frame");
    // Copied while the lock is held again, so the probe cannot replace it meanwhile.
    return probe.frame;
}

void Chain::update(obs_data_t *settings)
{
    obs_source_update(filter_, settings);
}

double Chain::filter_seconds() const
{
    std::lock_guard<std::mutex> hold(probe.lock);
    // Belongs to the last pushed frame, since push returns only after the probe has stored both.
    return probe.seconds;
}

void Chain::set_deinterlacing(bool on)
{
    obs_source_set_deinterlace_mode(camera_, on ? OBS_DEINTERLACE_MODE_BLEND : OBS_DEINTERLACE_MODE_DISABLE);
}

void Chain::deactivate_and_reactivate()
{
    // OBS deactivates and activates on its next video tick, and says so in
    // the camera's signals.
    struct Changes {
        // Atomic, as the signals are raised on a libobs thread while this one polls.
        std::atomic<int> deactivated{0};
        std::atomic<int> activated{0};
    } changes;
    // Without captures it converts to the same function pointer each time, which disconnecting
    // needs to find the connection.
    const auto count = [](void *param, calldata_t *) {
        static_cast<std::atomic<int> *>(param)->fetch_add(1);
    };
    signal_handler_t *signals = obs_source_get_signal_handler(camera_);
    // Connected before the output changes, so that a quick tick cannot signal unseen.
    signal_handler_connect(signals, "deactivate", count, &changes.deactivated);
    signal_handler_connect(signals, "activate", count, &changes.activated);
    const auto wait_for = [](const std::atomic<int> &counter) {
        const Clock::time_point give_up = Clock::now() + frame_timeout;
        while (counter.load() == 0) {
            if (Clock::now() > give_up)
                throw std::runtime_error("the camera's active state did not change");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    obs_set_output_source(0, nullptr);
    // Putting the camera back before this could let both changes fall between two ticks, and OBS
    // would then see no change at all.
    wait_for(changes.deactivated);
    obs_set_output_source(0, camera_);
    wait_for(changes.activated);
    // The counters live on this function's stack, so the handlers must be gone before it returns.
    signal_handler_disconnect(signals, "deactivate", count, &changes.deactivated);
    signal_handler_disconnect(signals, "activate", count, &changes.activated);
}

} // namespace zanfor_obs_test
