// SPDX-License-Identifier: BSD-2-Clause
#include "scenes.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

namespace bench {
namespace {

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> samples;
};

// Binary 8-bit PGM (P5, maxval 255) without comments.
Picture read_pgm(const std::string& path) {
    Picture picture;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    unsigned maxval = 0;
    if (!(in >> magic >> picture.width >> picture.height >> maxval) || magic != "P5" || maxval != 255) return {};
    in.get();
    picture.samples.resize(std::size_t{picture.width} * picture.height);
    if (!in.read(reinterpret_cast<char*>(picture.samples.data()), static_cast<std::streamsize>(picture.samples.size())))
        return {};
    return picture;
}

Scene empty_scene(uint32_t width, uint32_t height, uint32_t stride) {
    Scene scene{width, height, stride, {}, {}};
    scene.bytes.assign(std::size_t{height - 1} * stride + width, 0);
    return scene;
}

// Sets every sample of the scene to sample(x, y); pads keep their values.
template <typename SampleAt>
void fill_samples(Scene& scene, SampleAt sample) {
    for (uint32_t y = 0; y < scene.height; ++y)
        for (uint32_t x = 0; x < scene.width; ++x) scene.bytes[std::size_t{y} * scene.stride + x] = sample(x, y);
}

// A lit room: a sky gradient at the top, a dark floor, a few objects and
// sensor noise.
uint8_t synthetic_sample(uint32_t x, uint32_t y, uint32_t width, uint32_t height, std::mt19937& rng) {
    const double u = double(x) / width, v = double(y) / height;
    double value = v < 0.4 ? 200.0 - 120.0 * v : 40.0 + 30.0 * (1.0 - v);
    const double dx = u - 0.6, dy = v - 0.55;
    if (dx * dx + dy * dy < 0.02) value = 150.0 + 60.0 * u;
    if (u > 0.1 && u < 0.3 && v > 0.5 && v < 0.9) value = 15.0 + 10.0 * std::sin(40.0 * u);
    std::normal_distribution<double> noise(0.0, 3.0);
    value += noise(rng);
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

}  // namespace

Scene photo(uint32_t width, uint32_t height, uint32_t stride) {
    Scene scene = empty_scene(width, height, stride);
    const std::string folder = ZANFOR_BENCH_SAMPLES;
    const std::string name = ZANFOR_BENCH_PICTURE;
    Picture picture = read_pgm(folder + "/" + name + "_" + std::to_string(width) + "x" + std::to_string(height) + ".pgm");
    if (picture.samples.empty()) picture = read_pgm(folder + "/" + name + "_1920x1088.pgm");
    if (!picture.samples.empty()) {
        // Same size: as it is. Otherwise the whole picture resampled to the
        // size, by the nearest sample.
        fill_samples(scene, [&](uint32_t x, uint32_t y) {
            const auto sx = static_cast<uint32_t>(uint64_t{x} * picture.width / width);
            const auto sy = static_cast<uint32_t>(uint64_t{y} * picture.height / height);
            return picture.samples[std::size_t{sy} * picture.width + sx];
        });
        scene.source = name + (picture.width == width && picture.height == height ? "" : " (resampled)");
        return scene;
    }
    std::mt19937 rng(1);
    fill_samples(scene, [&](uint32_t x, uint32_t y) {
        return synthetic_sample(x, y, width, height, rng);
    });
    scene.source = "synthetic";
    return scene;
}

Scene every_group_open(uint32_t width, uint32_t height, uint32_t stride) {
    // Bright content, with one sample of 30 leading every group: the mean,
    // and so the threshold, stays high and every gate opens.
    Scene scene = empty_scene(width, height, stride);
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> bright(60, 255);
    fill_samples(scene, [&](uint32_t x, uint32_t) {
        return x % 8 == 0 ? uint8_t{30} : static_cast<uint8_t>(bright(rng));
    });
    scene.source = "worst case";
    return scene;
}

Scene spread_over_lift_window(uint32_t width, uint32_t height, uint32_t stride) {
    // Values 19..100: the black level lands near 23, and the stretched
    // values fall mostly inside 0..79, in every step.
    Scene scene = empty_scene(width, height, stride);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> value(19, 100);
    fill_samples(scene,
                 [&](uint32_t, uint32_t) { return static_cast<uint8_t>(value(rng)); });
    scene.source = "worst case";
    return scene;
}

}  // namespace bench
