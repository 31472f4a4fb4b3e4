// SPDX-License-Identifier: BSD-2-Clause
// Per-call time of both modes on every path this CPU runs, next to memcpy of
// the same frames and, when OpenCV is present, cv::LUT and cv::equalizeHist.
//
// Video never repeats a frame, and a benchmark that does lets the branch
// predictor learn one frame's outcomes. So every timed call gets the next
// frame of a rotating set of distinct frames. The call works in place: each
// iteration first copies that frame into the work plane and only then starts
// the clock (manual timing), so the call finds the plane in the cache state
// a restore (or a decoder that just wrote it) leaves behind. memcpy and the
// other baselines are timed the same way on the same frames. Rows marked
// "same frame" repeat one frame, for comparison only.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "black_stretch.h"
#include "c/passes_c.h"
#include "dark_curve.h"
#include "histogram_counting.h"
#include "kernel_table.h"
#include "kernel_variants.h"
#include "scenes.h"
#include "zanfor_rizazeridez.h"

#if ZANFOR_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench::Frames;
using bench::Scene;
using SharedFrames = std::shared_ptr<const Frames>;
// One call on the work plane, which holds a copy of frame `index`.
using Call = std::function<void(Scene& work, std::size_t index)>;

constexpr uint32_t kStrength = 10;

struct Size {
    uint32_t width, height, stride;
    std::string name() const {
        std::string text = std::to_string(width) + "x" + std::to_string(height);
        if (stride != width) text += " stride " + std::to_string(stride);
        return text;
    }
};

const Size kSizes[] = {{176, 144, 176},   {352, 288, 352},    {720, 576, 720},
                       {1280, 720, 1280}, {1920, 1088, 1920}, {1920, 1088, 2048}};

// Times call() once per iteration, on the frames in turn.
void run_timed(benchmark::State& state, const Frames& frames, const Call& call) {
    Scene work = frames.front();
    std::size_t next = 0;
    for (auto _ : state) {
        const std::size_t index = next;
        next = next + 1 == frames.size() ? 0 : next + 1;
        std::memcpy(work.bytes.data(), frames[index].bytes.data(), work.bytes.size());
        benchmark::ClobberMemory();
        const auto start = std::chrono::steady_clock::now();
        call(work, index);
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * work.width * work.height);
    state.SetLabel(frames.front().source + ", " + std::to_string(frames.size()) + " frames");
}

void add(const std::string& name, const SharedFrames& frames, Call call,
         std::function<bool()> check = nullptr) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [frames, call, check](benchmark::State& state) {
                                     if (check && !check()) {
                                         state.SkipWithError("differs from the scalar path");
                                         return;
                                     }
                                     run_timed(state, *frames, call);
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
}

zanfor::Plane view(Scene& s) { return {s.bytes.data(), s.stride, s.width, s.height}; }

std::vector<const zanfor::KernelTable*> runnable(std::span<const zanfor::KernelPath> list) {
    const uint32_t features = zanfor::detect_cpu_features();
    std::vector<const zanfor::KernelTable*> tables;
    for (const zanfor::KernelPath& path : list)
        if ((path.required & features) == path.required) tables.push_back(path.kernels);
    return tables;
}

auto enhance_of(uint32_t mode) { return mode == 1 ? zanfor::dark_curve_enhance : zanfor::black_stretch_enhance; }

// Whether a path leaves the scalar path's bytes on every frame.
bool same_as_scalar(const zanfor::KernelTable& k, const Frames& frames, uint32_t mode) {
    for (const Scene& frame : frames) {
        Scene want = frame, got = frame;
        enhance_of(mode)(zanfor::scalar_kernels(), want.bytes.data(), want.stride, want.width, want.height, kStrength);
        enhance_of(mode)(k, got.bytes.data(), got.stride, got.width, got.height, kStrength);
        if (want.bytes != got.bytes) return false;
    }
    return true;
}

void add_mode(const std::string& label, const SharedFrames& frames, uint32_t mode,
              const std::vector<const zanfor::KernelTable*>& tables, bool with_interface) {
    for (const zanfor::KernelTable* k : tables) {
        add(
            label + " " + k->name, frames,
            [k, mode](Scene& s, std::size_t) {
                benchmark::DoNotOptimize(enhance_of(mode)(*k, s.bytes.data(), s.stride, s.width, s.height, kStrength));
            },
            [k, frames, mode] { return same_as_scalar(*k, *frames, mode); });
    }
    if (with_interface) {
        add(label + " interface", frames, [mode](Scene& s, std::size_t) {
            benchmark::DoNotOptimize(
                ContrastEnhanceInterface(s.bytes.data(), s.stride, s.width, s.height, mode, kStrength));
        });
    }
}

void add_histogram(const std::string& name, const SharedFrames& frames, void (*count)(zanfor::Plane, uint32_t*)) {
    add(name, frames, [count](Scene& s, std::size_t) {
        uint32_t hist[256] = {};
        count(view(s), hist);
        benchmark::DoNotOptimize(hist);
    });
}

void register_size(const Size& size, const std::vector<const zanfor::KernelTable*>& paths,
                   const std::vector<const zanfor::KernelTable*>& variants) {
    const std::string prefix = size.name() + "/";
    const auto photo = std::make_shared<const Frames>(bench::photo_frames(size.width, size.height, size.stride));
    const auto clip = std::make_shared<const Frames>(bench::clip_frames(size.width, size.height, size.stride));
    const auto open = std::make_shared<const Frames>(bench::every_group_open(size.width, size.height, size.stride));
    const auto spread =
        std::make_shared<const Frames>(bench::spread_over_lift_window(size.width, size.height, size.stride));
    const auto one_photo = std::make_shared<const Frames>(Frames{photo->front()});

    add(prefix + "memcpy", photo, [](Scene& s, std::size_t) {
        static std::vector<uint8_t> target;
        target.resize(s.bytes.size());
        std::memcpy(target.data(), s.bytes.data(), s.bytes.size());
        benchmark::DoNotOptimize(target.data());
    });

    for (const uint32_t mode : {1u, 2u}) {
        const std::string m = prefix + "mode " + std::to_string(mode);
        add_mode(m + " photo", photo, mode, paths, true);
        if (!clip->empty()) add_mode(m + " clip", clip, mode, paths, false);
        add_mode(m + " worst", mode == 1 ? open : spread, mode, paths, false);
        add_mode(m + " photo same frame", one_photo, mode, {&zanfor::active_kernels()}, false);
        add_mode(m + " photo", photo, mode, variants, false);
        if (mode == 2) add_mode(m + " worst", spread, mode, variants, false);
    }

    // Where the time of each vector path goes, pass by pass, each frame with
    // its own parameters.
    auto dark = std::make_shared<std::vector<zanfor::DarkCurveParams>>();
    auto black = std::make_shared<std::vector<zanfor::BlackStretchParams>>();
    for (const Scene& frame : *photo) {
        Scene copy = frame;
        dark->push_back(zanfor::dark_curve_analyze(zanfor::scalar_kernels(), view(copy), kStrength));
        black->push_back(zanfor::black_stretch_analyze(zanfor::scalar_kernels(), view(copy), kStrength));
    }
    for (const zanfor::KernelTable* k : paths) {
        if (k == &zanfor::scalar_kernels()) continue;
        const std::string pass = prefix + "pass " + k->name + " ";
        add(pass + "brightness", photo,
            [k](Scene& s, std::size_t) { benchmark::DoNotOptimize(k->brightness_sum(view(s))); });
        add(pass + "dark statistics", photo, [k, dark](Scene& s, std::size_t i) {
            benchmark::DoNotOptimize(k->dark_stats(view(s), (*dark)[i].threshold));
        });
        add(pass + "dark curve rewrite", photo, [k, dark](Scene& s, std::size_t i) {
            k->dark_curve_rewrite(view(s), (*dark)[i].threshold, (*dark)[i].gain);
        });
        add(pass + "black level search", photo,
            [k](Scene& s, std::size_t) { benchmark::DoNotOptimize(k->black_level_search(view(s))); });
        add(pass + "black stretch rewrite", photo, [k, black](Scene& s, std::size_t i) {
            k->black_stretch_rewrite(view(s), (*black)[i].black_level, (*black)[i].gain);
        });
    }

    // The scalar path's yardstick: a plain 256-entry table over every
    // sample, and the statistics passes of each mode.
    add(prefix + "plain table look-up", photo, [](Scene& s, std::size_t) {
        uint8_t table[256];
        for (unsigned v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(255 - v);
        for (uint32_t y = 0; y < s.height; ++y) {
            uint8_t* row = s.bytes.data() + std::size_t{y} * s.stride;
            for (uint32_t x = 0; x < s.width; ++x) row[x] = table[row[x]];
        }
    });
    add(prefix + "mode 1 statistics c", photo, [](Scene& s, std::size_t) {
        const zanfor::Plane p = view(s);
        benchmark::DoNotOptimize(zanfor::brightness_sum_c(p));
        benchmark::DoNotOptimize(zanfor::dark_stats_c(p, 120));
    });
    add_histogram(prefix + "histogram c", photo, zanfor::histogram_c);
    add_histogram(prefix + "histogram 1 table", photo, zanfor::count_histogram<1>);
    add_histogram(prefix + "histogram 2 tables", photo, zanfor::count_histogram<2>);
    add_histogram(prefix + "histogram 4 tables", photo, zanfor::count_histogram<4>);
    add_histogram(prefix + "histogram 8 tables", photo, zanfor::count_histogram<8>);

#if ZANFOR_BENCH_OPENCV
    add(prefix + "cv::LUT", photo, [](Scene& s, std::size_t) {
        static const cv::Mat table = [] {
            cv::Mat t(1, 256, CV_8U);
            for (int v = 0; v < 256; ++v) t.at<uint8_t>(v) = static_cast<uint8_t>(255 - v);
            return t;
        }();
        cv::Mat plane(static_cast<int>(s.height), static_cast<int>(s.width), CV_8U, s.bytes.data(), s.stride);
        cv::LUT(plane, table, plane);
    });
    add(prefix + "cv::equalizeHist", photo, [](Scene& s, std::size_t) {
        cv::Mat plane(static_cast<int>(s.height), static_cast<int>(s.width), CV_8U, s.bytes.data(), s.stride);
        cv::equalizeHist(plane, plane);
    });
#endif
}

}  // namespace

int main(int argc, char** argv) {
#if ZANFOR_BENCH_OPENCV
    cv::setNumThreads(1);  // one thread, like the library
#endif
    benchmark::Initialize(&argc, argv);
    const auto paths = runnable(zanfor::compiled_kernel_paths());
    const auto variants = runnable(bench::kernel_variants());
    for (const Size& size : kSizes) register_size(size, paths, variants);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
