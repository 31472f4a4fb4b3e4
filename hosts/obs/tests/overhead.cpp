// SPDX-License-Identifier: BSD-2-Clause
// The filter's time per 1080p frame inside libobs against the library and
// the stream layer alone on the same planes.
//
//   with_xvfb.sh zanfor_obs_overhead [FRAMES]
//
// In the chain a timing filter stands before zanfor_filter and the probe
// after it, so what is timed is the filter's call: settings check, format
// lookup, the stream layer and, for packed frames, the copies out and back.
// The same chain with a bare library call in the filter's place gives the
// library's time on frames as OBS holds them (copied by OBS on another
// thread just before), which is what the filter's time compares with.
#include "model_stream.h"
#include "obs_data.h"
#include "obs_session.h"
#include "test_frames.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zanfor_obs_test;
using Clock = std::chrono::steady_clock;

constexpr uint32_t width = 1920;
constexpr uint32_t height = 1080;
constexpr uint32_t distinct_scenes = 16;

struct Stats {
    double median_us;
    double min_us;
};

Stats stats(std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    return {seconds[seconds.size() / 2] * 1e6, seconds.front() * 1e6};
}

template <typename Call> Stats time_alone(const std::vector<std::vector<uint8_t>> &scenes, int frames, Call call)
{
    std::vector<double> seconds;
    for (int i = 0; i < frames; ++i) {
        std::vector<uint8_t> plane = scenes[static_cast<size_t>(i) % scenes.size()];
        const Clock::time_point start = Clock::now();
        call(plane.data());
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return stats(seconds);
}

// The time between the filter before and the probe after filter_id.
Stats time_in_chain(const ObsData &settings, const char *filter_id, video_format format,
                    const std::vector<std::vector<uint8_t>> &scenes, int frames)
{
    Chain chain(settings.get(), true, filter_id);
    std::mt19937 random(1);
    std::vector<TestFrame> inputs;
    for (const auto &scene : scenes)
        inputs.push_back(make_frame(format, width, height, scene, random));
    std::vector<double> seconds;
    for (int i = 0; i < frames; ++i) {
        chain.push(inputs[static_cast<size_t>(i) % inputs.size()]);
        seconds.push_back(chain.filter_seconds());
    }
    return stats(seconds);
}

} // namespace

int main(int argc, char **argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: zanfor_obs_overhead [FRAMES]\n");
        return 2;
    }
    const std::string failure = start_obs({ZANFOR_OBS_MODULE, ZANFOR_OBS_DATA, false});
    if (!failure.empty()) {
        std::fprintf(stderr, "zanfor_obs_overhead: %s\n", failure.c_str());
        return 1;
    }

    std::vector<std::vector<uint8_t>> scenes;
    for (uint32_t scene = 0; scene < distinct_scenes; ++scene)
        scenes.push_back(dark_scene(width, height, scene));

    std::printf("%d frames of %ux%u, %u distinct scenes, strength 5; per frame in microseconds, median (fastest)\n",
                frames, width, height, distinct_scenes);
    std::printf("%-14s %-6s %17s %17s %17s %17s\n", "mode", "format", "library alone", "stream alone",
                "library in OBS", "filter in OBS");
    for (const char *mode : {"black-stretch", "dark-curve"}) {
        const FilterSettings settings{mode, 5, 0, "full", "whole"};
        const ObsData data(settings);
        const Stats library = time_alone(scenes, frames, [&](uint8_t *plane) {
            ContrastEnhanceInterface(plane, width, width, height, mode_code(mode), 5);
        });
        ModelStream model(settings);
        const Stats stream = time_alone(scenes, frames, [&](uint8_t *plane) { model.process(plane, width, height); });
        const Stats library_in_obs = time_in_chain(data, library_filter_id, VIDEO_FORMAT_I420, scenes, frames);
        for (video_format format : {VIDEO_FORMAT_I420, VIDEO_FORMAT_NV12, VIDEO_FORMAT_YUY2}) {
            const Stats filter = time_in_chain(data, "zanfor_filter", format, scenes, frames);
            std::printf("%-14s %-6s %9.0f (%5.0f) %9.0f (%5.0f) %9.0f (%5.0f) %9.0f (%5.0f)\n", mode,
                        format_name(format), library.median_us, library.min_us, stream.median_us, stream.min_us,
                        library_in_obs.median_us, library_in_obs.min_us, filter.median_us, filter.min_us);
        }
    }
    stop_obs();
    return 0;
}
