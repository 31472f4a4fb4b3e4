// SPDX-License-Identifier: BSD-2-Clause
#include "clips.h"

#include <numeric>
#include <stdexcept>

#include "zanfor_rizazeridez.h"

namespace zanfor::stream_test {

// Makes repeatable test planes and clips, edits frame ranges of a clip in place, and runs planes
// through the library or a whole clip through a stream. A texture depends on its arguments alone,
// so clips built alike match byte for byte. The stream runner pushes frames in order and applies
// each popped plan to a copy of the matching frame, so the clip stays usable for another run.
// Refused settings, frames or plans throw.
Plane dark_texture(uint32_t width, uint32_t height, uint32_t frame, uint32_t pattern, uint32_t pan) {
    Plane p(static_cast<std::size_t>(width) * height);
    const uint32_t a = 37 + 14 * pattern, b = 91 - 22 * pattern, period = 61 + 10 * pattern;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Panning only shifts u, so column x of frame f shows column x + f * pan of frame 0.
            const uint32_t u = x + frame * pan;
            // Fine texture over large blocks of three levels, laid out per pattern.
            const uint32_t large = 20 * ((u / 64 + (y / 48) * (pattern + 1)) % 3);
            const uint32_t v = ((u >> 3) * a + (y >> 3) * b) % period + (u * 13 + y * 7) % 5 + large;
            // For pattern 0 the parts of v reach 60, 4 and 40, so samples stay within 18 to 122.
            p[static_cast<std::size_t>(y) * width + x] = static_cast<uint8_t>(18 + v + 25 * pattern);
        }
    }
    return p;
}

void scale_frames(Clip& clip, uint32_t first, uint32_t last, uint32_t from, uint32_t to, uint32_t steps,
                  uint8_t black) {
    for (uint32_t f = first; f <= last; ++f) {
        // The percentage is kept multiplied by steps to avoid rounding it: 0 to 100 in 4 steps
        // gives 100 / 400 at the second frame, so 116 over black 16 becomes 41.
        const uint32_t along = f - first, numerator = from * (steps - along) + to * along;
        for (uint8_t& s : clip.frames[f])
            if (s > black) s = static_cast<uint8_t>(black + (s - black) * numerator / (100 * steps));
    }
}

Clip dark_pan(uint32_t width, uint32_t height, uint32_t frames, uint32_t pattern) {
    Clip clip{width, height, {}};
    for (uint32_t f = 0; f < frames; ++f) clip.frames.push_back(dark_texture(width, height, f, pattern));
    return clip;
}

// Nothing is clipped: the box and the frame range must lie inside the clip.
void fill_box(Clip& clip, uint32_t first, uint32_t last, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
              uint8_t value) {
    for (uint32_t f = first; f <= last; ++f)
        for (uint32_t r = y; r < y + h; ++r)
            for (uint32_t c = x; c < x + w; ++c) clip.frames[f][static_cast<std::size_t>(r) * clip.width + c] = value;
}

Plane library_output(const Plane& in, uint32_t stride, uint32_t width, uint32_t height, uint32_t mode,
                     uint32_t strength) {
    // The library writes in place, so it gets a copy.
    Plane out = in;
    if (ContrastEnhanceInterface(out.data(), stride, width, height, mode, strength) != ENHANCE_STATUS_OK)
        throw std::runtime_error("the library refused a test plane");
    return out;
}

std::vector<Plane> stream_output(const Clip& clip, const ZanforStreamSettings& settings,
                                 std::vector<ZanforFramePlan>* plans, std::size_t first) {
    ZanforStream* stream = zanfor_stream_new(&settings);
    if (stream == nullptr) throw std::runtime_error("settings refused");
    std::vector<Plane> out(clip.frames.begin() + static_cast<std::ptrdiff_t>(first), clip.frames.end());
    std::size_t popped = 0;
    // Plans come out in push order, so popped is also the index in out of the frame the next plan
    // belongs to.
    const auto pop_ready = [&] {
        ZanforFramePlan plan;
        while (zanfor_stream_pop(stream, &plan) == 0) {
            if (zanfor_stream_apply(&plan, out[popped].data(), clip.width, clip.width, clip.height) != 0)
                throw std::runtime_error("a plan was refused");
            if (plans != nullptr) plans->push_back(plan);
            ++popped;
        }
    };
    for (std::size_t f = first; f < clip.frames.size(); ++f) {
        const ZanforPlane plane =
            zanfor_plane_8bit(const_cast<uint8_t*>(clip.frames[f].data()), clip.width, clip.width, clip.height);
        if (zanfor_stream_push(stream, &plane) != 0) throw std::runtime_error("the stream refused a test frame");
        pop_ready();
        // The host holds no more frames than the stream says.
        if (f + 1 - first - popped > zanfor_stream_delay(stream)) throw std::runtime_error("a plan is late");
    }
    // Finishing lets go the plans still waiting for later frames, hence the second pop.
    zanfor_stream_finish(stream);
    pop_ready();
    zanfor_stream_free(stream);
    if (popped != out.size()) throw std::runtime_error("plans missing after the end");
    return out;
}

ZanforStreamSettings settings_for(uint32_t mode, uint32_t strength, uint32_t smooth, ZanforActiveArea area,
                                  ZanforEdges edges, ZanforLookahead lookahead) {
    return ZanforStreamSettings{mode, strength, smooth, area, edges, ZANFOR_RANGE_AUTO, lookahead};
}

double mean_of(const Plane& p) {
    // The uint64_t start value sets the type of the sum; an int would make it overflow on large
    // planes.
    return static_cast<double>(std::accumulate(p.begin(), p.end(), uint64_t{0})) / static_cast<double>(p.size());
}

}  // namespace zanfor::stream_test
