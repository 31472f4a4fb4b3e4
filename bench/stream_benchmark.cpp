// SPDX-License-Identifier: BSD-2-Clause
// What the stream layer adds to each frame: the library's call next to a
// stream's plan and apply on the same frames, in order, with smoothing,
// cut detection, (in the auto rows) the search for bars and (in the
// look-ahead rows) the centred window's wait; limited-range
// and interlaced 1080p next to full-range progressive. Then frames the
// library cannot take (3840 x 2160, 10-bit): a plan's apply on each path
// of the frame passes next to memcpy of the same frames. Frames are
// consecutive frames of the sample clip, each copied into the work plane
// before the clock starts, as in zanfor_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "frame_analysis.h"
#include "frame_apply.h"
#include "frame_passes.h"
#include "judged_view.h"
#include "kernel_table.h"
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

// The clip's frames at depth `bits` (0: as they are, 8-bit), low-aligned,
// each sample v << s with changing low bits, as a decoder's would be.
Frames at_depth(const Frames& frames, uint32_t bits) {
    if (bits == 8) return frames;
    Frames deep;
    for (const Scene& f : frames) {
        Scene d{f.width, f.height, 2 * f.width, std::vector<uint8_t>(std::size_t{2} * f.width * f.height), f.source};
        for (uint32_t y = 0; y < f.height; ++y)
            for (uint32_t x = 0; x < f.width; ++x) {
                const auto v = static_cast<uint16_t>((f.bytes[std::size_t{y} * f.stride + x] << (bits - 8)) |
                                                     ((x * 3 + y + deep.size()) & ((1u << (bits - 8)) - 1u)));
                std::memcpy(d.bytes.data() + std::size_t{y} * d.stride + 2 * std::size_t{x}, &v, 2);
            }
        deep.push_back(std::move(d));
    }
    return deep;
}

ZanforPlane plane_of(Scene& w, uint32_t bits, ZanforRange range = ZANFOR_RANGE_FULL, int32_t interlaced = 0) {
    return ZanforPlane{w.bytes.data(), w.stride, w.width, w.height, bits, ZANFOR_ALIGN_LOW, range, interlaced};
}

// Limited range and interlace at 1080p: the whole per-frame work (judging
// and applying) of a stream, next to the same for full-range progressive.
void register_range_and_fields(const std::shared_ptr<const Frames>& frames) {
    const struct {
        const char* name;
        ZanforRange range;
        int32_t interlaced;
    } kinds[] = {{"full_progressive", ZANFOR_RANGE_FULL, 0},
                 {"limited_progressive", ZANFOR_RANGE_LIMITED, 0},
                 {"full_interlaced", ZANFOR_RANGE_FULL, 1}};
    for (const uint32_t mode : {1u, 2u}) {
        for (const auto& kind : kinds) {
            std::string name = "stream_process_";
            name.append(kind.name).append("/mode").append(std::to_string(mode));
            name.append("/").append(std::to_string(kWidth)).append("x").append(std::to_string(kHeight));
            const ZanforRange range = kind.range;
            const int32_t interlaced = kind.interlaced;
            benchmark::RegisterBenchmark(name.c_str(), [frames, mode, range, interlaced](benchmark::State& state) {
                const ZanforStreamSettings settings{mode, kStrength, 25, ZANFOR_ACTIVE_AREA_FULL,
                                                    ZANFOR_EDGES_LIBRARY, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF};
                ZanforStream* stream = zanfor_stream_new(&settings);
                run_timed(state, *frames, [&](Scene& w) {
                    const ZanforPlane plane = plane_of(w, 8, range, interlaced);
                    zanfor_stream_process_frame(stream, &plane, nullptr);
                });
                zanfor_stream_free(stream);
            })->UseManualTime();
        }
    }
}

// The judged view alone, the part of a limited-range or interlaced frame's
// cost that the library never has, next to its floor: memcpy of the frame
// rows the view is built from (every fourth row, or both rows of every
// fourth line pair) into the view's rows.
void register_view_floor(const std::shared_ptr<const Frames>& frames) {
    const struct {
        const char* name;
        ZanforRange range;
        int32_t interlaced;
    } kinds[] = {{"limited_progressive", ZANFOR_RANGE_LIMITED, 0}, {"full_interlaced", ZANFOR_RANGE_FULL, 1}};
    for (const auto& kind : kinds) {
        const std::string suffix =
            std::string(kind.name) + "/" + std::to_string(kWidth) + "x" + std::to_string(kHeight);
        const ZanforRange range = kind.range;
        const int32_t interlaced = kind.interlaced;
        benchmark::RegisterBenchmark(("judged_view_" + suffix).c_str(), [frames, range, interlaced](benchmark::State& state) {
            zanfor::stream::JudgedView view;
            run_timed(state, *frames, [&](Scene& w) {
                const ZanforPlane plane = plane_of(w, 8, range, interlaced);
                zanfor::stream::ViewPlane built;
                view.build(plane, range, false, built);
                benchmark::DoNotOptimize(built);
            });
        })->UseManualTime();
        benchmark::RegisterBenchmark(("judged_view_rows_memcpy_" + suffix).c_str(), [frames, interlaced](benchmark::State& state) {
            std::vector<uint8_t> rows(std::size_t{kWidth} * kHeight);
            run_timed(state, *frames, [&](Scene& w) {
                for (uint32_t y = 0; y < kHeight; y += 4) {
                    for (uint32_t field = 0; field <= (interlaced != 0 ? 1u : 0u); ++field)
                        std::memcpy(rows.data() + std::size_t{y + field} * kWidth,
                                    w.bytes.data() + std::size_t{y + field} * w.stride, kWidth);
                }
                benchmark::DoNotOptimize(rows.data());
            });
        })->UseManualTime();
    }
}

// The stream's cost against the library's call, paired: each iteration
// times the library on one copy of a frame and the stream (push, pop and
// apply; smoothing 25) on another copy of the same frame, in alternating
// order, so that whatever else the machine does falls on both alike.
// Counters: each one's µs per frame and the stream's extra time as a share
// of the library's. With the look-ahead the plan that comes out (the frame
// 12 back's) is applied to the frame in hand: holding the frames is the
// host's memory, not the layer's work.
void register_paired_costs(const std::shared_ptr<const Frames>& frames) {
    const struct {
        const char* name;
        ZanforRange range;
        int32_t interlaced;
        ZanforLookahead lookahead;
    } kinds[] = {{"full_progressive", ZANFOR_RANGE_FULL, 0, ZANFOR_LOOKAHEAD_OFF},
                 {"full_progressive_lookahead", ZANFOR_RANGE_FULL, 0, ZANFOR_LOOKAHEAD_ON},
                 {"limited_progressive", ZANFOR_RANGE_LIMITED, 0, ZANFOR_LOOKAHEAD_OFF},
                 {"full_interlaced", ZANFOR_RANGE_FULL, 1, ZANFOR_LOOKAHEAD_OFF}};
    for (const uint32_t mode : {1u, 2u}) {
        for (const auto& kind : kinds) {
            std::string name = "stream_cost_";
            name.append(kind.name).append("/mode").append(std::to_string(mode));
            name.append("/").append(std::to_string(kWidth)).append("x").append(std::to_string(kHeight));
            const ZanforRange range = kind.range;
            const int32_t interlaced = kind.interlaced;
            const ZanforLookahead lookahead = kind.lookahead;
            benchmark::RegisterBenchmark(name.c_str(), [frames, mode, range, interlaced,
                                                        lookahead](benchmark::State& state) {
                const ZanforStreamSettings settings{mode, kStrength, 25, ZANFOR_ACTIVE_AREA_FULL,
                                                    ZANFOR_EDGES_LIBRARY, ZANFOR_RANGE_AUTO, lookahead};
                ZanforStream* stream = zanfor_stream_new(&settings);
                Scene library_work = frames->front(), stream_work = frames->front();
                const auto timed = [](Scene& work, const Scene& frame, auto&& call) {
                    std::memcpy(work.bytes.data(), frame.bytes.data(), work.bytes.size());
                    benchmark::ClobberMemory();
                    const auto start = std::chrono::steady_clock::now();
                    call(work);
                    benchmark::ClobberMemory();
                    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                };
                const auto library_call = [mode](Scene& w) {
                    ContrastEnhanceInterface(w.bytes.data(), w.stride, w.width, w.height, mode, kStrength);
                };
                const auto stream_call = [&](Scene& w) {
                    const ZanforPlane plane = plane_of(w, 8, range, interlaced);
                    if (lookahead == ZANFOR_LOOKAHEAD_OFF) {
                        zanfor_stream_process_frame(stream, &plane, nullptr);
                        return;
                    }
                    zanfor_stream_push(stream, &plane);
                    ZanforFramePlan plan;
                    while (zanfor_stream_pop(stream, &plan) == 0) zanfor_stream_apply_frame(&plan, &plane);
                };
                double library_seconds = 0, stream_seconds = 0;
                std::size_t next = 0;
                uint32_t turn = 0;
                for (auto _ : state) {
                    const Scene& frame = (*frames)[next];
                    next = next + 1 == frames->size() ? 0 : next + 1;
                    // Who goes first alternates every frame and which copy
                    // each works on every second frame: where a copy lies
                    // in memory (its pages, its cache sets) then falls on
                    // both alike too.
                    const bool library_first = turn % 2 == 0;
                    Scene& library_copy = turn / 2 % 2 == 0 ? library_work : stream_work;
                    Scene& stream_copy = turn / 2 % 2 == 0 ? stream_work : library_work;
                    ++turn;
                    double library = 0, own = 0;
                    if (library_first) {
                        library = timed(library_copy, frame, library_call);
                        own = timed(stream_copy, frame, stream_call);
                    } else {
                        own = timed(stream_copy, frame, stream_call);
                        library = timed(library_copy, frame, library_call);
                    }
                    library_seconds += library;
                    stream_seconds += own;
                    state.SetIterationTime(own);
                }
                zanfor_stream_free(stream);
                const auto per_frame = benchmark::Counter::kAvgIterations;
                state.counters["library_us"] = benchmark::Counter(library_seconds * 1e6, per_frame);
                state.counters["stream_us"] = benchmark::Counter(stream_seconds * 1e6, per_frame);
                state.counters["extra_pct"] = 100.0 * (stream_seconds - library_seconds) / library_seconds;
                state.SetLabel(frames->front().source + ", " + std::to_string(frames->size()) + " frames");
            })->UseManualTime();
        }
    }
}

// A large or deep clip and each frame's own plan in both modes, made on
// first use: a run of some rows does not make the others' clips.
class DeepClip {
public:
    DeepClip(uint32_t width, uint32_t height, uint32_t bits) : width_(width), height_(height), bits_(bits) {}
    const Frames& frames() { return made().frames; }
    const std::vector<ZanforFramePlan>& plans(uint32_t mode) { return made().plans[mode - 1]; }

private:
    struct Made {
        Frames frames;
        std::vector<ZanforFramePlan> plans[2];
    };
    const Made& made() {
        std::call_once(once_, [this] {
            made_.frames = at_depth(bench::clip_frames(width_, height_, width_), bits_);
            for (const uint32_t mode : {1u, 2u}) {
                // Made in order, as a stream makes them.
                const ZanforStreamSettings settings{mode, kStrength, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE,
                                                    ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF};
                ZanforStream* stream = zanfor_stream_new(&settings);
                for (const Scene& f : made_.frames) {
                    Scene copy = f;
                    const ZanforPlane plane = plane_of(copy, bits_);
                    ZanforFramePlan plan;
                    if (zanfor_stream_plan_frame(stream, &plane, &plan) == 0) made_.plans[mode - 1].push_back(plan);
                }
                zanfor_stream_free(stream);
            }
        });
        return made_;
    }
    uint32_t width_, height_, bits_;
    std::once_flag once_;
    Made made_;
};

// A plan's apply on frames the library cannot take, on every path of the
// frame passes this CPU runs, and memcpy of the same frames.
void register_large_and_deep(uint32_t width, uint32_t height, uint32_t bits) {
    auto clip = std::make_shared<DeepClip>(width, height, bits);
    std::string suffix = "/";
    suffix.append(std::to_string(width)).append("x").append(std::to_string(height));
    suffix.append("/").append(std::to_string(bits)).append("bit");
    benchmark::RegisterBenchmark(("memcpy" + suffix).c_str(), [clip](benchmark::State& state) {
        const Frames& frames = clip->frames();
        std::vector<uint8_t> target(frames.front().bytes.size());
        run_timed(state, frames, [&target](Scene& w) { std::memcpy(target.data(), w.bytes.data(), w.bytes.size()); });
    })->UseManualTime();
    for (const uint32_t mode : {1u, 2u}) {
        for (const auto& path : zanfor::stream::compiled_frame_pass_paths()) {
            if ((path.required & zanfor::detect_cpu_features()) != path.required) continue;
            const zanfor::stream::FramePasses* passes = path.passes;
            std::string name = "stream_apply_plan_";
            name.append(passes->name).append("/mode").append(std::to_string(mode)).append(suffix);
            benchmark::RegisterBenchmark(name.c_str(), [clip, mode, passes, bits](benchmark::State& state) {
                const std::vector<ZanforFramePlan>& plans = clip->plans(mode);
                std::size_t next = 0;
                run_timed(state, clip->frames(), [&](Scene& w) {
                    // run_timed walks the frames in order; the plans follow it.
                    const ZanforPlane plane = plane_of(w, bits);
                    zanfor::stream::apply_plan_with(*passes, plans[next], plane);
                    next = next + 1 == plans.size() ? 0 : next + 1;
                });
            })->UseManualTime();
        }
    }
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
        // The same with the look-ahead: each push pops the plan of the
        // frame 12 back, whose centred window it completes.
        benchmark::RegisterBenchmark(("stream_plan_smooth25_lookahead" + suffix).c_str(),
                                     [frames, mode](benchmark::State& state) {
                                         const ZanforStreamSettings settings{mode, kStrength, 25,
                                                                             ZANFOR_ACTIVE_AREA_FULL,
                                                                             ZANFOR_EDGES_LIBRARY, ZANFOR_RANGE_AUTO,
                                                                             ZANFOR_LOOKAHEAD_ON};
                                         ZanforStream* stream = zanfor_stream_new(&settings);
                                         ZanforFramePlan plan;
                                         run_timed(state, *frames, [stream, &plan](Scene& w) {
                                             const ZanforPlane plane =
                                                 zanfor_plane_8bit(w.bytes.data(), w.stride, w.width, w.height);
                                             zanfor_stream_push(stream, &plane);
                                             while (zanfor_stream_pop(stream, &plan) == 0) {
                                             }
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
            {"stream_smooth25_lookahead_library", {mode, kStrength, 25, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_LIBRARY, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_ON}},
        };
        for (const auto& row : rows) {
            const ZanforStreamSettings settings = row.settings;
            benchmark::RegisterBenchmark((std::string(row.name) + suffix).c_str(),
                                         [frames, settings](benchmark::State& state) {
                                             ZanforStream* stream = zanfor_stream_new(&settings);
                                             if (settings.lookahead == ZANFOR_LOOKAHEAD_ON) {
                                                 // Push, pop and apply: the plan that comes out (the frame
                                                 // 12 back's) is applied to the frame in hand, as holding
                                                 // the frames is the host's memory, not the layer's work.
                                                 run_timed(state, *frames, [stream](Scene& w) {
                                                     const ZanforPlane plane =
                                                         zanfor_plane_8bit(w.bytes.data(), w.stride, w.width, w.height);
                                                     zanfor_stream_push(stream, &plane);
                                                     ZanforFramePlan plan;
                                                     while (zanfor_stream_pop(stream, &plan) == 0)
                                                         zanfor_stream_apply_frame(&plan, &plane);
                                                 });
                                             } else {
                                                 run_timed(state, *frames, [stream](Scene& w) {
                                                     zanfor_stream_process(stream, w.bytes.data(), w.stride, w.width,
                                                                           w.height, nullptr);
                                                 });
                                             }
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
    register_range_and_fields(frames);
    register_paired_costs(frames);
    register_view_floor(frames);
    register_large_and_deep(3840, 2160, 8);
    register_large_and_deep(1920, 1080, 10);
    register_large_and_deep(1920, 1080, 16);
    register_large_and_deep(3840, 2160, 10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
