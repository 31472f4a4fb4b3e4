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

// The luma planes of a 4:2:0 YUV4MPEG2 stream, at most `limit` frames.
std::vector<Picture> read_y4m_luma(const std::string& path, unsigned limit) {
    std::ifstream in(path, std::ios::binary);
    std::string header;
    if (!std::getline(in, header) || header.rfind("YUV4MPEG2 ", 0) != 0) return {};
    Picture shape;
    bool chroma_420 = true;
    std::size_t at = 0;
    while ((at = header.find(' ', at)) != std::string::npos) {
        ++at;
        if (header[at] == 'W') shape.width = static_cast<uint32_t>(std::stoul(header.substr(at + 1)));
        if (header[at] == 'H') shape.height = static_cast<uint32_t>(std::stoul(header.substr(at + 1)));
        if (header[at] == 'C') chroma_420 = header.compare(at + 1, 3, "420") == 0;
    }
    if (shape.width == 0 || shape.height == 0 || !chroma_420) return {};
    const std::size_t luma = std::size_t{shape.width} * shape.height;
    const std::size_t chroma = 2 * (std::size_t{(shape.width + 1) / 2} * ((shape.height + 1) / 2));
    std::vector<Picture> frames;
    std::string marker;
    while (frames.size() < limit && std::getline(in, marker) && marker.rfind("FRAME", 0) == 0) {
        Picture frame = shape;
        frame.samples.resize(luma);
        if (!in.read(reinterpret_cast<char*>(frame.samples.data()), static_cast<std::streamsize>(luma))) break;
        in.ignore(static_cast<std::streamsize>(chroma));
        frames.push_back(std::move(frame));
    }
    return frames;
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

// The whole picture resampled to the scene by the nearest sample (as it is
// at its own size), moved by (dx, dy) with wrap-around.
void fill_from(Scene& scene, const Picture& picture, uint32_t dx, uint32_t dy) {
    fill_samples(scene, [&](uint32_t x, uint32_t y) {
        const auto sx = static_cast<uint32_t>(uint64_t{(x + dx) % scene.width} * picture.width / scene.width);
        const auto sy = static_cast<uint32_t>(uint64_t{(y + dy) % scene.height} * picture.height / scene.height);
        return picture.samples[std::size_t{sy} * picture.width + sx];
    });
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

// kRotatingFrames frames, each from its own generator seed.
template <typename SampleAt>
Frames noise_frames(uint32_t width, uint32_t height, uint32_t stride, unsigned seed, SampleAt sample) {
    Frames frames;
    for (unsigned k = 0; k < kRotatingFrames; ++k) {
        Scene scene = empty_scene(width, height, stride);
        std::mt19937 rng(seed + 100 * k);
        fill_samples(scene, [&](uint32_t x, uint32_t y) { return sample(x, y, rng); });
        scene.source = "worst case";
        frames.push_back(std::move(scene));
    }
    return frames;
}

}  // namespace

Frames photo_frames(uint32_t width, uint32_t height, uint32_t stride) {
    const std::string folder = ZANFOR_BENCH_SAMPLES;
    const std::string name = ZANFOR_BENCH_PICTURE;
    Picture picture = read_pgm(folder + "/" + name + "_" + std::to_string(width) + "x" + std::to_string(height) + ".pgm");
    if (picture.samples.empty()) picture = read_pgm(folder + "/" + name + "_1920x1088.pgm");
    Frames frames;
    for (unsigned k = 0; k < kRotatingFrames; ++k) {
        Scene scene = empty_scene(width, height, stride);
        // A pan of a few samples per frame, right and down.
        const uint32_t dx = 5 * k, dy = 3 * k;
        if (!picture.samples.empty()) {
            fill_from(scene, picture, dx, dy);
            scene.source = name + (picture.width == width && picture.height == height ? "" : " (resampled)");
        } else {
            std::mt19937 rng(1);
            fill_samples(scene, [&](uint32_t x, uint32_t y) {
                return synthetic_sample((x + dx) % width, (y + dy) % height, width, height, rng);
            });
            scene.source = "synthetic";
        }
        frames.push_back(std::move(scene));
    }
    return frames;
}

Frames clip_frames(uint32_t width, uint32_t height, uint32_t stride) {
    const std::string path = std::string(ZANFOR_BENCH_SAMPLES) + "/" + ZANFOR_BENCH_CLIP;
    Frames frames;
    for (const Picture& picture : read_y4m_luma(path, 32)) {
        Scene scene = empty_scene(width, height, stride);
        fill_from(scene, picture, 0, 0);
        scene.source = std::string(ZANFOR_BENCH_CLIP) +
                       (picture.width == width && picture.height == height ? "" : " (resampled)");
        frames.push_back(std::move(scene));
    }
    return frames;
}

Frames every_group_open(uint32_t width, uint32_t height, uint32_t stride) {
    // Bright content, with one sample of 30 leading every group: the mean,
    // and so the threshold, stays high and every gate opens.
    std::uniform_int_distribution<int> bright(60, 255);
    return noise_frames(width, height, stride, 2, [&](uint32_t x, uint32_t, std::mt19937& rng) {
        return x % 8 == 0 ? uint8_t{30} : static_cast<uint8_t>(bright(rng));
    });
}

Frames spread_over_lift_window(uint32_t width, uint32_t height, uint32_t stride) {
    // Values 19..100: the black level lands near 23, and the stretched
    // values fall mostly inside 0..79, in every step.
    std::uniform_int_distribution<int> value(19, 100);
    return noise_frames(width, height, stride, 3,
                        [&](uint32_t, uint32_t, std::mt19937& rng) { return static_cast<uint8_t>(value(rng)); });
}

}  // namespace bench
