// SPDX-License-Identifier: BSD-2-Clause
#include "test_frames.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace zanfor_obs_test {
namespace {

// Per format: the planes as (bytes per row, rows) of a width x height
// frame, and where luma sits: plane 0, every `luma_step` bytes from
// `luma_offset`, luma_bytes bytes a sample (2: a little-endian word).
// Written from the formats' definitions, not from the filter.
struct PlaneShape {
    // frame_layout multiplies this into row_bytes: a P010 luma row of 1920 samples takes 3840
    // bytes.
    uint32_t bytes_per_sample;
    uint32_t samples_x_div; // 1 full width, 2 half (rounded up)
    uint32_t rows_div;
    // Packed 4:2:2 is one position per pixel pair with four components: YUY2 at width 5 gives 3
    // positions, or 12 bytes a row.
    uint32_t components;    // interleaved components per sample position
};

struct Layout {
    video_format format;
    const char *name;
    std::vector<PlaneShape> planes;
    // AYUV is 0 here as well as the RGB formats, so the luma helpers treat it as having none.
    int luma_step;  // 0: no luma the tests read
    uint32_t luma_offset;
    uint32_t luma_bytes = 1;
};

const std::vector<Layout> &layouts()
{
    // Built on first use and never changed, so the references and names handed out from it stay
    // valid, and the probe can read it on a libobs thread.
    static const std::vector<Layout> table = {
        {VIDEO_FORMAT_I420, "I420", {{1, 1, 1, 1}, {1, 2, 2, 1}, {1, 2, 2, 1}}, 1, 0},
        {VIDEO_FORMAT_NV12, "NV12", {{1, 1, 1, 1}, {1, 2, 2, 2}}, 1, 0},
        {VIDEO_FORMAT_I422, "I422", {{1, 1, 1, 1}, {1, 2, 1, 1}, {1, 2, 1, 1}}, 1, 0},
        {VIDEO_FORMAT_I444, "I444", {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}, 1, 0},
        {VIDEO_FORMAT_Y800, "Y800", {{1, 1, 1, 1}}, 1, 0},
        {VIDEO_FORMAT_I40A, "I40A", {{1, 1, 1, 1}, {1, 2, 2, 1}, {1, 2, 2, 1}, {1, 1, 1, 1}}, 1, 0},
        {VIDEO_FORMAT_I42A, "I42A", {{1, 1, 1, 1}, {1, 2, 1, 1}, {1, 2, 1, 1}, {1, 1, 1, 1}}, 1, 0},
        {VIDEO_FORMAT_YUVA, "YUVA", {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}, 1, 0},
        // Two pixels in four bytes: a row of width w holds 2 * ceil(w / 2) pairs.
        {VIDEO_FORMAT_YUY2, "YUY2", {{1, 2, 1, 4}}, 2, 0},
        {VIDEO_FORMAT_YVYU, "YVYU", {{1, 2, 1, 4}}, 2, 0},
        {VIDEO_FORMAT_UYVY, "UYVY", {{1, 2, 1, 4}}, 2, 1},
        {VIDEO_FORMAT_BGRA, "BGRA", {{1, 1, 1, 4}}, 0, 0},
        {VIDEO_FORMAT_RGBA, "RGBA", {{1, 1, 1, 4}}, 0, 0},
        {VIDEO_FORMAT_P010, "P010", {{2, 1, 1, 1}, {2, 2, 2, 2}}, 2, 0, 2},
        {VIDEO_FORMAT_I010, "I010", {{2, 1, 1, 1}, {2, 2, 2, 1}, {2, 2, 2, 1}}, 2, 0, 2},
        {VIDEO_FORMAT_I210, "I210", {{2, 1, 1, 1}, {2, 2, 1, 1}, {2, 2, 1, 1}}, 2, 0, 2},
        {VIDEO_FORMAT_I412, "I412", {{2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}}, 2, 0, 2},
        {VIDEO_FORMAT_YA2L, "YA2L", {{2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}, {2, 1, 1, 1}}, 2, 0, 2},
        {VIDEO_FORMAT_AYUV, "AYUV", {{1, 1, 1, 4}}, 0, 0},
    };
    return table;
}

const Layout &layout_of(video_format format)
{
    for (const Layout &layout : layouts()) {
        if (layout.format == format)
            return layout;
    }
    // A format missing from the table is an error, not a guess; adding a row to the table is
    // enough to support one.
    throw std::invalid_argument("no test layout for this format");
}

uint32_t divided(uint32_t value, uint32_t by)
{
    // Rounds up, as chroma of odd sizes needs: 5 by 2 gives 3.
    return (value + by - 1) / by;
}

} // namespace

const char *format_name(video_format format)
{
    return layout_of(format).name;
}

bool has_8bit_luma(video_format format)
{
    return layout_of(format).luma_step != 0 && layout_of(format).luma_bytes == 1;
}

uint32_t luma_sample_bytes(video_format format)
{
    return layout_of(format).luma_step != 0 ? layout_of(format).luma_bytes : 0;
}

// The same arguments give the same plane, since the generator is seeded here. The result is
// tightly packed, width bytes a row.
std::vector<uint8_t> dark_scene(uint32_t width, uint32_t height, uint32_t seed, uint32_t bar_rows, int lift)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(0, 6);
    // Base level from 8 to 47 and, below, a ramp spread from 30 to 89, both wrapping with the
    // seed: seed 3 gives 29 and 69, seed 6 gives 10 and 48.
    const int level = 8 + static_cast<int>(seed * 7 % 40);
    const uint32_t spread = 30 + seed * 13 % 60;
    std::vector<uint8_t> plane(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // A ramp across the width plus a slow one down the rows, wrapped at 64. With seed 3,
            // width 1920, x 960 and y 0 the ramp is 960 * 69 / 1920 = 34, so the value is 63 plus
            // noise of 0 to 6.
            int value = level + lift + static_cast<int>((x * spread / width + y * 17 / height) % 64) + noise(random);
            // A few bright highlights, as a lamp in a dark room.
            if ((x / 16 + y / 16 + seed) % 23 == 0)
                value = 200 + lift + noise(random);
            // Comes last so that bars cover highlights, and leaves out lift: bar pixels stay
            // between 16 and 18. With bar_rows above height the subtraction wraps, but the first
            // test already holds for every row.
            if (y < bar_rows || y >= height - bar_rows)
                value = 16 + noise(random) / 3;
            // A lift can push values out of range; without the clamp a 260 would be stored as 4.
            plane[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(std::clamp(value, 0, 255));
        }
    }
    return plane;
}

TestFrame frame_layout(video_format format, uint32_t width, uint32_t height)
{
    const Layout &layout = layout_of(format);
    TestFrame frame{format, width, height, {}};
    for (const PlaneShape &shape : layout.planes) {
        Plane plane;
        // An NV12 chroma plane of a 5 x 3 frame has 3 * 2 = 6 bytes a row and 2 rows, so with the
        // padding it takes 60 bytes.
        plane.row_bytes = divided(width, shape.samples_x_div) * shape.components * shape.bytes_per_sample;
        plane.rows = divided(height, shape.rows_div);
        plane.linesize = plane.row_bytes + 24; // padding the filter must not need
        plane.bytes.assign(static_cast<size_t>(plane.linesize) * plane.rows, 0);
        frame.planes.push_back(std::move(plane));
    }
    return frame;
}

TestFrame make_frame(video_format format, uint32_t width, uint32_t height,
                     const std::vector<uint8_t> &luma, std::mt19937 &random)
{
    TestFrame frame = frame_layout(format, width, height);
    std::uniform_int_distribution<int> byte(0, 255);
    for (Plane &plane : frame.planes) {
        // Chroma, alpha and padding become random too, so that bytes changed by mistake are likely
        // to show. The caller's generator moves on, and the next frame gets other bytes.
        for (uint8_t &value : plane.bytes)
            value = static_cast<uint8_t>(byte(random));
    }
    // Luma of any other size is dropped without an error and the random bytes stay. P010 at 1920 x
    // 1080 needs 4147200 bytes, two for each sample.
    if (luma_sample_bytes(format) != 0 && luma.size() == size_t{width} * height * luma_sample_bytes(format))
        frame = with_luma(std::move(frame), luma);
    return frame;
}

// Gathers the luma into tightly packed rows. For UYVY, pixel 3 of row 1 is read from byte linesize
// + 1 + 3 * 2. Only for formats where luma_sample_bytes is not 0: with a step of 0 every pixel
// would read the same byte.
std::vector<uint8_t> luma_of(const TestFrame &frame)
{
    const Layout &layout = layout_of(frame.format);
    const Plane &plane = frame.planes.at(0);
    const size_t bytes = layout.luma_bytes;
    std::vector<uint8_t> luma(static_cast<size_t>(frame.width) * frame.height * bytes);
    for (uint32_t y = 0; y < frame.height; ++y) {
        for (uint32_t x = 0; x < frame.width; ++x) {
            for (size_t b = 0; b < bytes; ++b)
                luma[(static_cast<size_t>(y) * frame.width + x) * bytes + b] =
                    plane.bytes[static_cast<size_t>(y) * plane.linesize + layout.luma_offset +
                                static_cast<size_t>(x) * layout.luma_step + b];
        }
    }
    return luma;
}

// The reverse of luma_of, leaving all other bytes as they are. luma must hold width * height
// samples of the format's size; that is checked in make_frame, not here.
TestFrame with_luma(TestFrame frame, const std::vector<uint8_t> &luma)
{
    const Layout &layout = layout_of(frame.format);
    Plane &plane = frame.planes.at(0);
    const size_t bytes = layout.luma_bytes;
    for (uint32_t y = 0; y < frame.height; ++y) {
        for (uint32_t x = 0; x < frame.width; ++x) {
            for (size_t b = 0; b < bytes; ++b)
                plane.bytes[static_cast<size_t>(y) * plane.linesize + layout.luma_offset +
                            static_cast<size_t>(x) * layout.luma_step + b] =
                    luma[(static_cast<size_t>(y) * frame.width + x) * bytes + b];
        }
    }
    return frame;
}

// Stops at the first differing byte and describes it in difference, which must not be null; when
// the pictures match it is left untouched.
bool same_picture(const TestFrame &a, const TestFrame &b, std::string *difference)
{
    if (a.format != b.format || a.width != b.width || a.height != b.height ||
        a.planes.size() != b.planes.size()) {
        *difference = "frames differ in format, size or plane count";
        return false;
    }
    for (size_t p = 0; p < a.planes.size(); ++p) {
        const Plane &pa = a.planes[p];
        const Plane &pb = b.planes[p];
        for (uint32_t y = 0; y < pa.rows; ++y) {
            // Ends at row_bytes, so padding is not compared, and each frame is indexed with its
            // own linesize. The bounds of a serve for b too, because frame_layout derives them
            // from the format and size found equal above.
            for (uint32_t x = 0; x < pa.row_bytes; ++x) {
                const uint8_t va = pa.bytes[static_cast<size_t>(y) * pa.linesize + x];
                const uint8_t vb = pb.bytes[static_cast<size_t>(y) * pb.linesize + x];
                if (va != vb) {
                    *difference = "plane " + std::to_string(p) + " row " + std::to_string(y) +
                                  " byte " + std::to_string(x) + ": " + std::to_string(va) +
                                  " vs " + std::to_string(vb);
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace zanfor_obs_test
