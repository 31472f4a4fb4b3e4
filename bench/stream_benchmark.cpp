// SPDX-License-Identifier: BSD-2-Clause
// What the stream layer adds to each frame: the library's call next to a
// stream's plan and apply on the same frames, in order, with smoothing,
// cut detection and (in the auto rows) the search for bars. Frames are
// consecutive frames of the sample clip, each copied into the work plane
// before the clock starts, as in zanfor_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "frame_analysis.h"
#include "scenes.h"
#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

namespace {

using bench::Frames;
using bench::Scene;

constexpr uint32_t kStrength = 10;
constexpr uint32_t kWidth = 1920, kHeight = 1080;

template <typename Call>
void run_timed(benchmark::State& state, const Frames& frames, Call&& call) {
    Scene work = frames.front();
    std::size_t next = 0;
    for (auto _ : state) {
        const Scene& frame = frames[next];
        next = next + 1 == frames.size() ? 0 : next + 1;
        std::memcpy(work.bytes.data(), frame.bytes.data(), work.bytes.size());
        benchmark::ClobberMemory();
        const auto start = std::chrono::steady_clock::now();
        call(work);
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetLabel(frames.front().source + ", " + std::to_string(frames.size()) + " frames");
}

void register_all(const std::shared_ptr<const Frames>& frames) {
    for (const uint32_t mode : {1u, 2u}) {
        const std::string suffix = "/mode" + std::to_string(mode) + "/" + std::to_string(kWidth) + "x" +
                                   std::to_string(kHeight);
        benchmark::RegisterBenchmark(("library" + suffix).c_str(), [frames, mode](benchmark::State& state) {
            run_timed(state, *frames, [mode](Scene& w) {
                ContrastEnhanceInterface(w.bytes.data(), w.stride, w.width, w.height, mode, kStrength);
            });
        })->UseManualTime();
        // The judging half alone: the library's statistics, and a stream's
        // plan, which takes the same statistics and adds its own work.
        benchmark::RegisterBenchmark(("statistics" + suffix).c_str(), [frames, mode](benchmark::State& state) {
            run_timed(state, *frames, [mode](Scene& w) {
                benchmark::DoNotOptimize(
                    zanfor::analyze_frame_mode(w.bytes.data(), w.stride, w.width, w.height, kStrength, mode));
            });
        })->UseManualTime();
        benchmark::RegisterBenchmark(("stream_plan_smooth25_full" + suffix).c_str(),
                                     [frames, mode](benchmark::State& state) {
                                         const ZanforStreamSettings settings{mode, kStrength, 25,
                                                                             ZANFOR_ACTIVE_AREA_FULL,
                                                                             ZANFOR_EDGES_LIBRARY, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF};
                                         ZanforStream* stream = zanfor_stream_new(&settings);
                                         ZanforFramePlan plan;
                                         run_timed(state, *frames, [stream, &plan](Scene& w) {
                                             zanfor_stream_plan(stream, w.bytes.data(), w.stride, w.width, w.height,
                                                                &plan);
                                         });
                                         zanfor_stream_free(stream);
                                     })
            ->UseManualTime();
        const struct {
            const char* name;
            ZanforStreamSettings settings;
        } rows[] = {
            {"stream_smooth0_full_library", {mode, kStrength, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_LIBRARY, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF}},
            {"stream_smooth25_full_library", {mode, kStrength, 25, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_LIBRARY, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF}},
            {"stream_smooth25_auto_whole", {mode, kStrength, 25, ZANFOR_ACTIVE_AREA_AUTO, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF}},
        };
        for (const auto& row : rows) {
            const ZanforStreamSettings settings = row.settings;
            benchmark::RegisterBenchmark((std::string(row.name) + suffix).c_str(),
                                         [frames, settings](benchmark::State& state) {
                                             ZanforStream* stream = zanfor_stream_new(&settings);
                                             run_timed(state, *frames, [stream](Scene& w) {
                                                 zanfor_stream_process(stream, w.bytes.data(), w.stride, w.width,
                                                                       w.height, nullptr);
                                             });
                                             zanfor_stream_free(stream);
                                         })
                ->UseManualTime();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    auto frames = std::make_shared<const Frames>(bench::clip_frames(kWidth, kHeight, kWidth));
    if (frames->empty()) {
        std::fputs("the sample clip is missing\n", stderr);
        return 1;
    }
    register_all(frames);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
