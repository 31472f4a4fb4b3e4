// SPDX-License-Identifier: BSD-2-Clause
#include "raster.h"

#include <cstdlib>

#include "bitmap_font.h"

namespace zanfor::cli {

// Draws into a packed buffer of three bytes a pixel, row by row from the top. Shapes, text and
// scaled planes all reach the buffer through set, which drops points outside the canvas, so they
// may overhang its edges. The constructor sizes the buffer first and then paints the background
// the same way.
RgbCanvas::RgbCanvas(uint32_t width, uint32_t height, Rgb background)
    : width_(width), height_(height), pixels_(std::size_t{width} * height * 3) {
    fill_rect(0, 0, static_cast<int>(width), static_cast<int>(height), background);
}

void RgbCanvas::set(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= static_cast<int>(width_) || y >= static_cast<int>(height_)) return;
    // On a canvas 10 wide, point (2, 1) starts at byte (1 * 10 + 2) * 3 = 36.
    uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)) * 3];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

void RgbCanvas::fill_rect(int x, int y, int width, int height, Rgb colour) {
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i) set(i, j, colour);
}

void RgbCanvas::line(int x0, int y0, int x1, int y1, Rgb colour) {
    // Bresenham: every step moves one pixel along the longer axis.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // dy is negative, so one sum tracks both axes. From (0, 0) to (3, 1) it starts at 3 - 1 = 2,
    // and the line visits (1, 0), (2, 1) and (3, 1).
    int error = dx + dy;
    for (;;) {
        set(x0, y0, colour);
        if (x0 == x1 && y0 == y1) return;
        // Both tests use the error from before the step, so one pass can move diagonally.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void RgbCanvas::draw_grey(int x, int y, int width, int height, const uint8_t* plane, uint32_t stride,
                          uint32_t plane_width, uint32_t plane_height) {
    // A rectangle of the canvas: its width and height are positive.
    const auto rows = static_cast<uint64_t>(height), columns = static_cast<uint64_t>(width);
    for (int j = 0; j < height; ++j) {
        const auto row = static_cast<uint64_t>(j);
        // Neighbouring output rows share a boundary, so shrinking counts each source row once: 10
        // rows onto 4 split at 0, 2, 5, 7 and 10.
        const uint32_t top = static_cast<uint32_t>(uint64_t{plane_height} * row / rows);
        uint32_t bottom = static_cast<uint32_t>(uint64_t{plane_height} * (row + 1) / rows);
        // Enlarging can give an empty span, and count would be 0 below. With 2 rows onto 4, the
        // minimum of one row repeats them as 0, 0, 1, 1.
        if (bottom <= top) bottom = top + 1;
        for (int i = 0; i < width; ++i) {
            const auto column = static_cast<uint64_t>(i);
            const uint32_t left = static_cast<uint32_t>(uint64_t{plane_width} * column / columns);
            uint32_t right = static_cast<uint32_t>(uint64_t{plane_width} * (column + 1) / columns);
            if (right <= left) right = left + 1;
            uint32_t sum = 0;
            for (uint32_t sy = top; sy < bottom; ++sy)
                for (uint32_t sx = left; sx < right; ++sx) sum += plane[std::size_t{sy} * stride + sx];
            const uint32_t count = (bottom - top) * (right - left);
            // Half the count is added to round to nearest: a sum of 10 over 4 samples gives 12 / 4
            // = 3.
            const auto v = static_cast<uint8_t>((sum + count / 2) / count);
            set(x + i, y + j, {v, v, v});
        }
    }
}

int RgbCanvas::text(int x, int y, std::string_view text, Rgb colour, int scale) {
    int pen = x;
    for (char c : text) {
        const auto rows = glyph(c);
        for (int r = 0; r < kGlyphHeight; ++r) {
            const auto bits = rows[static_cast<std::size_t>(r)];
            // The leftmost dot is bit 4, so column 2 tests 0x04.
            for (int col = 0; col < kGlyphWidth; ++col)
                if (bits & (0x10 >> col)) fill_rect(pen + col * scale, y + r * scale, scale, scale, colour);
        }
        pen += kGlyphAdvance * scale;
    }
    return pen - x;
}

int RgbCanvas::text_width(std::string_view text, int scale) {
    return static_cast<int>(text.size()) * kGlyphAdvance * scale;
}

}  // namespace zanfor::cli
