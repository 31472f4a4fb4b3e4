// SPDX-License-Identifier: BSD-2-Clause
// A small RGB canvas with just the drawing the comparison picture needs.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zanfor::cli {

struct Rgb {
    uint8_t r, g, b;
};

class RgbCanvas {
public:
    RgbCanvas(uint32_t width, uint32_t height, Rgb background);

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    void set(int x, int y, Rgb colour);  // ignores points outside
    void fill_rect(int x, int y, int width, int height, Rgb colour);
    void line(int x0, int y0, int x1, int y1, Rgb colour);
    // A grey plane scaled to width x height by averaging the samples each
    // output pixel covers.
    void draw_grey(int x, int y, int width, int height, const uint8_t* plane, uint32_t stride, uint32_t plane_width,
                   uint32_t plane_height);
    // Text in the built-in 5 x 7 font, each dot scale pixels square; returns
    // the width drawn. Lower case is drawn as upper case.
    int text(int x, int y, std::string_view text, Rgb colour, int scale = 1);
    static int text_width(std::string_view text, int scale = 1);

private:
    uint32_t width_, height_;
    std::vector<uint8_t> pixels_;
};

}  // namespace zanfor::cli
