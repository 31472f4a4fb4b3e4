// SPDX-License-Identifier: BSD-2-Clause
// Frames of every OBS format the tests feed, built from a luma plane, and
// the layout that says which bytes of a frame are luma.
#pragma once

#include <media-io/video-io.h>

#include <cstdint>
#include <random>
#include <vector>

namespace zanfor_obs_test {

struct Plane {
    uint32_t linesize = 0;
    uint32_t row_bytes = 0; // bytes of each row that belong to the picture
    uint32_t rows = 0;
    std::vector<uint8_t> bytes; // linesize * rows
};

struct TestFrame {
    video_format format = VIDEO_FORMAT_NONE;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Plane> planes;
};

// A width x height luma plane, rows packed: a dark scene whose level and
// pattern follow the seed, with near-black bars of the given height above
// and below (a letterbox). Scenes of one seed with a lift a few levels
// apart are one shot whose light changes a little (no scene cut); scenes
// of different seeds are different shots.
std::vector<uint8_t> dark_scene(uint32_t width, uint32_t height, uint32_t seed, uint32_t bar_rows = 0,
                                int lift = 0);

// A frame of the format whose luma is the plane (bytes of luma_of's
// layout; other sizes leave the luma random too) and whose other bytes
// (chroma, alpha, padding) are random; rows carry some padding.
TestFrame make_frame(video_format format, uint32_t width, uint32_t height,
                     const std::vector<uint8_t> &luma, std::mt19937 &random);

// An empty frame with the layout of the format: planes sized, no content.
TestFrame frame_layout(video_format format, uint32_t width, uint32_t height);

// True for the formats whose luma is 8-bit YUV.
bool has_8bit_luma(video_format format);

// Bytes of each luma sample the tests read: 1, 2 (little-endian words of
// I010, P010, I210, I412, YA2L), or 0 for formats without luma (RGB, AYUV).
uint32_t luma_sample_bytes(video_format format);

// The luma samples of a YUV frame, rows packed, luma_sample_bytes each.
std::vector<uint8_t> luma_of(const TestFrame &frame);

// The frame with its luma replaced (the expected output).
TestFrame with_luma(TestFrame frame, const std::vector<uint8_t> &luma);

// Compares the picture bytes of every plane (not the padding); names the
// first difference in the message.
bool same_picture(const TestFrame &a, const TestFrame &b, std::string *difference);

const char *format_name(video_format format);

} // namespace zanfor_obs_test
