// SPDX-License-Identifier: BSD-2-Clause
#include "clips.h"

#include <numeric>
#include <stdexcept>

#include "zanfor_rizazeridez.h"

namespace zanfor::stream_test {

Plane dark_texture(uint32_t width, uint32_t height, uint32_t frame, uint32_t pattern, uint32_t pan) {
    Plane p(static_cast<std::size_t>(width) * height);
    const uint32_t a = 37 + 14 * pattern, b = 91 - 22 * pattern, period = 61 + 10 * pattern;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t u = x + frame * pan;
            // Fine texture over large blocks of three levels, laid out per pattern.
            const uint32_t large = 20 * ((u / 64 + (y / 48) * (pattern + 1)) % 3);
            const uint32_t v = ((u >> 3) * a + (y >> 3) * b) % period + (u * 13 + y * 7) % 5 + large;
            p[static_cast<std::size_t>(y) * width + x] = static_cast<uint8_t>(18 + v + 25 * pattern);
        }
    }
    return p;
}

Clip dark_pan(uint32_t width, uint32_t height, uint32_t frames, uint32_t pattern) {
    Clip clip{width, height, {}};
    for (uint32_t f = 0; f < frames; ++f) clip.frames.push_back(dark_texture(width, height, f, pattern));
    return clip;
}

void fill_box(Clip& clip, uint32_t first, uint32_t last, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
              uint8_t value) {
    for (uint32_t f = first; f <= last; ++f)
        for (uint32_t r = y; r < y + h; ++r)
            for (uint32_t c = x; c < x + w; ++c) clip.frames[f][static_cast<std::size_t>(r) * clip.width + c] = value;
}

Plane library_output(const Plane& in, uint32_t stride, uint32_t width, uint32_t height, uint32_t mode,
                     uint32_t strength) {
    Plane out = in;
    if (ContrastEnhanceInterface(out.data(), stride, width, height, mode, strength) != ENHANCE_STATUS_OK)
        throw std::runtime_error("the library refused a test plane");
    return out;
}

std::vector<Plane> stream_output(const Clip& clip, const ZanforStreamSettings& settings,
                                 std::vector<ZanforFramePlan>* plans) {
    ZanforStream* stream = zanfor_stream_new(&settings);
    if (stream == nullptr) throw std::runtime_error("settings refused");
    std::vector<Plane> out;
    for (const Plane& frame : clip.frames) {
        out.push_back(frame);
        ZanforFramePlan plan;
        if (zanfor_stream_process(stream, out.back().data(), clip.width, clip.width, clip.height, &plan) != 0)
            throw std::runtime_error("the stream refused a test frame");
        if (plans != nullptr) plans->push_back(plan);
    }
    zanfor_stream_free(stream);
    return out;
}

ZanforStreamSettings settings_for(uint32_t mode, uint32_t strength, uint32_t smooth, ZanforActiveArea area,
                                  ZanforEdges edges) {
    return ZanforStreamSettings{mode, strength, smooth, area, edges, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_OFF};
}

double mean_of(const Plane& p) {
    return static_cast<double>(std::accumulate(p.begin(), p.end(), uint64_t{0})) / static_cast<double>(p.size());
}

}  // namespace zanfor::stream_test
