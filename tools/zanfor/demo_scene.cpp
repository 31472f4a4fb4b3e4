// SPDX-License-Identifier: BSD-2-Clause
#include "demo_scene.h"

namespace zanfor::cli {
namespace {

constexpr int kWidth = static_cast<int>(kDemoGeometry.width);
constexpr int kHeight = static_cast<int>(kDemoGeometry.height);
constexpr int kHorizon = kHeight * 11 / 20;

// A small integer hash standing in for sensor noise: -1..1.
int noise(uint32_t x, uint32_t y, uint32_t frame) {
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ frame * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<int>(h % 3) - 1;
}

uint8_t clamp_sample(int value) { return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value)); }

bool inside_disc(int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r; }

struct Ball {
    int x, y, r;
};

// Rolls from left to right across the floor, bouncing twice.
Ball ball_at(uint32_t number, uint32_t count) {
    const int travel = kWidth - 160;
    const int x = 80 + static_cast<int>(static_cast<int64_t>(travel) * number / (count > 1 ? count - 1 : 1));
    const int phase = (x - 80) % (travel / 2);
    const int height = phase * (travel / 2 - phase) / (travel / 8);
    return {x, kHorizon + 150 - height, 34};
}

// Luma of the scene without the ball and the noise.
int background(int x, int y) {
    int v = 0;
    if (y < kHorizon) {
        // Night sky: a gentle gradient, lighter near the horizon and the left.
        v = 18 + 26 * y / kHorizon + 10 * (kWidth - x) / kWidth;
        if (inside_disc(x, y, 600, 70, 26)) v = 92;  // the moon, the brightest thing in view
    } else {
        // Floor: dim tiles with a fine weave, darker towards the viewer.
        v = 46 - (y - kHorizon) / 14 + ((x / 40 + y / 20) % 2) * 9 + ((x + y) % 7 == 0 ? 3 : 0);
        // A dark pond.
        const int dx = x - 520, dy = (y - (kHorizon + 190)) * 3;
        if (dx * dx + dy * dy < 110 * 110) v = 24 + (dx * dx + dy * dy) / 1500;
    }
    // A house: a wall with a lit window under a roof.
    if (x >= 90 && x < 290 && y >= kHorizon - 150 && y < kHorizon + 20) v = 34 + (x - 90) / 25;
    if (y < kHorizon - 150 && y >= kHorizon - 230) {
        const int half = (y - (kHorizon - 230)) * 120 / 80;
        if (x >= 190 - half && x < 190 + half) v = 28;
    }
    if (x >= 130 && x < 180 && y >= kHorizon - 110 && y < kHorizon - 60) v = 120;
    return v;
}

}  // namespace

void draw_demo_frame(uint32_t number, uint32_t count, uint8_t* planes) {
    uint8_t* luma = planes;
    uint8_t* cb = luma + kDemoGeometry.luma_bytes();
    uint8_t* cr = cb + kDemoGeometry.chroma_bytes() / 2;
    const Ball ball = ball_at(number, count);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            int v = background(x, y);
            if (inside_disc(x, y, ball.x, ball.y, ball.r)) {
                // Lit from the upper left.
                const int shade = ((x - ball.x) + (y - ball.y)) * 20 / ball.r;
                v = 64 - shade;
            }
            luma[y * kWidth + x] = clamp_sample(v + noise(static_cast<uint32_t>(x), static_cast<uint32_t>(y), number));
        }
    }
    for (int y = 0; y < kHeight / 2; ++y) {
        for (int x = 0; x < kWidth / 2; ++x) {
            const int lx = x * 2, ly = y * 2;
            int u = 128, v = 128;
            if (ly < kHorizon) {
                u = 138;  // a blue night
                v = 122;
            } else {
                u = 120;  // a brownish floor
                v = 134;
            }
            if (inside_disc(lx, ly, ball.x, ball.y, ball.r)) {
                u = 110;  // a red ball
                v = 168;
            }
            cb[y * (kWidth / 2) + x] = static_cast<uint8_t>(u);
            cr[y * (kWidth / 2) + x] = static_cast<uint8_t>(v);
        }
    }
}

}  // namespace zanfor::cli
