// SPDX-License-Identifier: BSD-2-Clause
// Per-call time of both modes on every path this CPU runs, next to memcpy of
// the same plane and, when OpenCV is present, cv::LUT and cv::equalizeHist.
//
// The call works in place, so every iteration first restores the plane from
// a pristine copy and only then starts the clock (manual timing): each timed
// call does the real work on the same input, and finds the plane in the
// cache state a restore (or a decoder that just wrote it) leaves behind.
// memcpy and the other baselines are timed the same way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "black_stretch.h"
#include "c/passes_c.h"
#include "dark_curve.h"
#include "histogram_counting.h"
#include "kernel_table.h"
#include "scenes.h"
#include "zanfor_rizazeridez.h"

#if ZANFOR_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench::Scene;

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

// Times call() on a freshly restored plane, once per iteration.
void run_timed(benchmark::State& state, const Scene& pristine, const std::function<void(Scene&)>& call) {
    Scene work = pristine;
    for (auto _ : state) {
        std::memcpy(work.bytes.data(), pristine.bytes.data(), pristine.bytes.size());
        benchmark::ClobberMemory();
        const auto start = std::chrono::steady_clock::now();
        call(work);
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * pristine.width * pristine.height);
    state.SetLabel(pristine.source);
}

void add(const std::string& name, const Scene& scene, std::function<void(Scene&)> call) {
    benchmark::RegisterBenchmark(name.c_str(), [scene, call](benchmark::State& state) { run_timed(state, scene, call); })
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

void add_mode(const std::string& prefix, const Scene& scene, uint32_t mode,
              const std::vector<const zanfor::KernelTable*>& tables, bool with_interface) {
    const std::string label = prefix + "/mode " + std::to_string(mode) + " " + (scene.source == "worst case" ? "worst" : "photo");
    for (const zanfor::KernelTable* k : tables) {
        add(label + " " + k->name, scene, [k, mode](Scene& s) {
            auto* enhance = mode == 1 ? zanfor::dark_curve_enhance : zanfor::black_stretch_enhance;
            benchmark::DoNotOptimize(enhance(*k, s.bytes.data(), s.stride, s.width, s.height, kStrength));
        });
    }
    if (with_interface) {
        add(label + " interface", scene, [mode](Scene& s) {
            benchmark::DoNotOptimize(
                ContrastEnhanceInterface(s.bytes.data(), s.stride, s.width, s.height, mode, kStrength));
        });
    }
}

void register_all() {
    const auto paths = runnable(zanfor::compiled_kernel_paths());
    const auto variants = runnable(zanfor::kernel_variants());
    for (const Size& size : kSizes) {
        const std::string prefix = size.name();
        const Scene photo = bench::photo(size.width, size.height, size.stride);

        add(prefix + "/memcpy", photo, [](Scene& s) {
            static std::vector<uint8_t> target;
            target.resize(s.bytes.size());
            std::memcpy(target.data(), s.bytes.data(), s.bytes.size());
            benchmark::DoNotOptimize(target.data());
        });

        add_mode(prefix, photo, 1, paths, true);
        add_mode(prefix, bench::every_group_open(size.width, size.height, size.stride), 1, paths, false);
        add_mode(prefix, photo, 2, paths, true);
        add_mode(prefix, bench::spread_over_lift_window(size.width, size.height, size.stride), 2, paths, false);
        add_mode(prefix, photo, 1, variants, false);
        add_mode(prefix, photo, 2, variants, false);
        add_mode(prefix, bench::spread_over_lift_window(size.width, size.height, size.stride), 2, variants, false);

        // Where the time of the fastest path goes, pass by pass.
        const zanfor::KernelTable* fastest = &zanfor::active_kernels();
        const zanfor::DarkCurveParams dark = zanfor::dark_curve_analyze(*fastest, view(const_cast<Scene&>(photo)), kStrength);
        const zanfor::BlackStretchParams black =
            zanfor::black_stretch_analyze(*fastest, view(const_cast<Scene&>(photo)), kStrength);
        const std::string pass = prefix + "/pass " + fastest->name + " ";
        add(pass + "brightness", photo, [fastest](Scene& s) { benchmark::DoNotOptimize(fastest->brightness_sum(view(s))); });
        add(pass + "dark statistics", photo, [fastest, dark](Scene& s) {
            benchmark::DoNotOptimize(fastest->dark_stats(view(s), dark.threshold));
        });
        add(pass + "dark curve rewrite", photo, [fastest, dark](Scene& s) {
            fastest->dark_curve_rewrite(view(s), dark.threshold, dark.gain);
        });
        add(pass + "histogram", photo, [fastest](Scene& s) {
            uint32_t hist[256] = {};
            fastest->histogram(view(s), hist);
            benchmark::DoNotOptimize(hist);
        });
        add(pass + "black stretch rewrite", photo, [fastest, black](Scene& s) {
            fastest->black_stretch_rewrite(view(s), black.black_level, black.gain);
        });

        // The scalar path's yardstick: a plain 256-entry table over every
        // sample, and the statistics passes of each mode.
        add(prefix + "/plain table look-up", photo, [](Scene& s) {
            uint8_t table[256];
            for (unsigned v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(255 - v);
            for (uint32_t y = 0; y < s.height; ++y) {
                uint8_t* row = s.bytes.data() + std::size_t{y} * s.stride;
                for (uint32_t x = 0; x < s.width; ++x) row[x] = table[row[x]];
            }
        });
        add(prefix + "/mode 1 statistics c", photo, [](Scene& s) {
            const zanfor::Plane p = view(s);
            benchmark::DoNotOptimize(zanfor::brightness_sum_c(p));
            benchmark::DoNotOptimize(zanfor::dark_stats_c(p, 120));
        });
        add(prefix + "/histogram c", photo, [](Scene& s) {
            uint32_t hist[256] = {};
            zanfor::histogram_c(view(s), hist);
            benchmark::DoNotOptimize(hist);
        });
        add(prefix + "/histogram 1 table", photo, [](Scene& s) {
            uint32_t hist[256] = {};
            zanfor::count_histogram<1>(view(s), hist);
            benchmark::DoNotOptimize(hist);
        });
        add(prefix + "/histogram 2 tables", photo, [](Scene& s) {
            uint32_t hist[256] = {};
            zanfor::count_histogram<2>(view(s), hist);
            benchmark::DoNotOptimize(hist);
        });
        add(prefix + "/histogram 4 tables", photo, [](Scene& s) {
            uint32_t hist[256] = {};
            zanfor::count_histogram<4>(view(s), hist);
            benchmark::DoNotOptimize(hist);
        });
        add(prefix + "/histogram 8 tables", photo, [](Scene& s) {
            uint32_t hist[256] = {};
            zanfor::count_histogram<8>(view(s), hist);
            benchmark::DoNotOptimize(hist);
        });

#if ZANFOR_BENCH_OPENCV
        add(prefix + "/cv::LUT", photo, [](Scene& s) {
            static const cv::Mat table = [] {
                cv::Mat t(1, 256, CV_8U);
                for (int v = 0; v < 256; ++v) t.at<uint8_t>(v) = static_cast<uint8_t>(255 - v);
                return t;
            }();
            cv::Mat plane(static_cast<int>(s.height), static_cast<int>(s.width), CV_8U, s.bytes.data(), s.stride);
            cv::LUT(plane, table, plane);
        });
        add(prefix + "/cv::equalizeHist", photo, [](Scene& s) {
            cv::Mat plane(static_cast<int>(s.height), static_cast<int>(s.width), CV_8U, s.bytes.data(), s.stride);
            cv::equalizeHist(plane, plane);
        });
#endif
    }
}

}  // namespace

int main(int argc, char** argv) {
#if ZANFOR_BENCH_OPENCV
    cv::setNumThreads(1);  // one thread, like the library
#endif
    benchmark::Initialize(&argc, argv);
    register_all();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
