// SPDX-License-Identifier: BSD-2-Clause
#include "compare_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "output_file.h"
#include "png_codec.h"
#include "luma_plane.h"
#include "stream_options.h"
#include "zanfor_stream.h"

namespace zanfor::cli {
namespace {

// Lays out and draws the three-column comparison picture and writes it as a PNG. The overload for
// a bare luma plane inspects it as a stream of one frame, then hands plane and report to the main
// overload. That one applies both plans to copies of the samples, reduces all three versions to 8
// bits, and describes each as a Column. A single loop then draws every column from top to bottom
// on one canvas, whose size is worked out beforehand from the same constants.
constexpr Rgb kBackground{22, 22, 26};
constexpr Rgb kBox{38, 38, 44};
constexpr Rgb kGrid{62, 62, 70};
constexpr Rgb kText{225, 225, 225};
constexpr Rgb kDimText{150, 150, 160};
constexpr Rgb kBars{190, 190, 196};
constexpr int kMargin = 12;
constexpr int kGap = 8;
constexpr int kTitleScale = 2;
constexpr int kHistogramHeight = 110;

struct Column {
    std::string title;
    std::string detail;
    // Borrowed: the samples must outlive the Column. They are packed, with no padding between
    // rows.
    const uint8_t* plane;
    std::array<uint8_t, 256> map;
    Rgb curve;
};

// A 32-bit counter is wide enough: even 8192 x 4352 samples of one value are about 35.7 million.
std::array<uint32_t, 256> histogram(const uint8_t* plane, std::size_t count) {
    std::array<uint32_t, 256> hist{};
    for (std::size_t i = 0; i < count; ++i) ++hist[plane[i]];
    return hist;
}

// Bars on a square-root scale, so that a tall peak (all the samples a
// stretch sends to 0) does not flatten the rest.
void draw_histogram(RgbCanvas& canvas, int x, int y, int width, int height, const std::array<uint32_t, 256>& hist) {
    canvas.fill_rect(x, y, width, height, kBox);
    const double top = std::sqrt(static_cast<double>(*std::max_element(hist.begin(), hist.end())));
    for (int i = 0; i < width; ++i) {
        // Each pixel column covers a range of values. At width 176, column 2 covers values 2 and
        // 3; at width 480, columns 0 and 1 both show value 0, where the max keeps the range from
        // being empty.
        const int first = i * 256 / width, last = std::max(first + 1, (i + 1) * 256 / width);
        uint32_t count = 0;
        // The largest count of the range, not the sum, so that no bar can exceed top.
        for (int v = first; v < last; ++v) count = std::max(count, hist[static_cast<std::size_t>(v)]);
        // The tallest bar is height - 2, which leaves one row of the box free above and below. In
        // a box of 110 the peak gets 108 rows, and a value with a quarter of its count gets 54. An
        // empty histogram has top 0 and must not divide by it.
        const int bar = top > 0 ? static_cast<int>(std::lround(std::sqrt(static_cast<double>(count)) / top * (height - 2)))
                                : 0;
        canvas.fill_rect(x + i, y + height - 1 - bar, 1, bar, kBars);
    }
}

void draw_tone_curve(RgbCanvas& canvas, int x, int y, int side, const std::array<uint8_t, 256>& map, Rgb colour) {
    canvas.fill_rect(x, y, side, side, kBox);
    // Maps 0..255 onto 0..side - 1, so both ends lie inside the box; at side 256 a value is its
    // own offset. Vertical positions are subtracted from the bottom row, because y grows
    // downwards.
    const auto at = [&](int value) { return value * (side - 1) / 255; };
    for (int v : {64, 128, 192}) {
        canvas.line(x + at(v), y, x + at(v), y + side - 1, kGrid);
        canvas.line(x, y + side - 1 - at(v), x + side - 1, y + side - 1 - at(v), kGrid);
    }
    canvas.line(x, y + side - 1, x + side - 1, y, kGrid);  // the identity
    // Joins neighbouring values with segments, so a steep step in the map shows no holes. Drawn
    // last, the curve covers the grid and the diagonal.
    for (int p = 1; p < 256; ++p) {
        const int before = map[static_cast<std::size_t>(p - 1)], after = map[static_cast<std::size_t>(p)];
        canvas.line(x + at(p - 1), y + side - 1 - at(before), x + at(p), y + side - 1 - at(after), colour);
        // The same segment one row lower, for a curve two pixels thick.
        canvas.line(x + at(p - 1), y + side - at(before), x + at(p), y + side - at(after), colour);
    }
}

}  // namespace

RgbCanvas render_comparison(const uint8_t* luma, uint32_t width, uint32_t height, uint32_t strength,
                            uint32_t panel_width) {
    // One frame on its own, with the library's bytes.
    StreamOptions options;
    options.values.edges = ZANFOR_EDGES_LIBRARY;
    StreamInspector inspector(options, strength);
    // The picture is only read.
    const ZanforPlane plane = zanfor_plane_8bit(const_cast<uint8_t*>(luma), width, width, height);
    return render_comparison(plane, inspector.inspect(0, plane, "picture"), panel_width);
}

RgbCanvas render_comparison(const ZanforPlane& luma, const InspectedFrame& inspected, uint32_t panel_width) {
    const uint32_t width = luma.width, height = luma.height;
    const std::size_t count = std::size_t{width} * height;
    // Applying a plan changes samples in place, so each mode gets its own copy and luma stays the
    // original.
    std::vector<uint8_t> curve_samples = copy_samples(luma), stretch_samples = copy_samples(luma);
    const ZanforFramePlan& curve = inspected.plan(1);
    const ZanforFramePlan& stretch = inspected.plan(2);
    const ZanforPlane curve_plane = plane_in(curve_samples, luma), stretch_plane = plane_in(stretch_samples, luma);
    if (zanfor_stream_apply_frame(&curve, &curve_plane) != 0 ||
        zanfor_stream_apply_frame(&stretch, &stretch_plane) != 0)
        throw ToolError("the comparison's frame does not match its plans");
    // Must follow the two apply calls, or the enhanced columns would show the original. The
    // columns point into these vectors, which therefore have to live until the drawing is done.
    const std::vector<uint8_t> original = top_eight_bits(luma), dark_curve = top_eight_bits(curve_plane),
                               black_stretch = top_eight_bits(stretch_plane);

    std::array<uint8_t, 256> identity{}, curve_map{}, stretch_map{};
    for (unsigned p = 0; p < 256; ++p) identity[p] = static_cast<uint8_t>(p);
    std::copy_n(curve.map, 256, curve_map.begin());
    std::copy_n(stretch.map, 256, stretch_map.begin());

    char detail[3][96];
    std::snprintf(detail[0], sizeof detail[0], "%ux%u", width, height);
    std::snprintf(detail[1], sizeof detail[1], "mean %u  threshold %u  gain %d", inspected.analysis.dark_curve.mean,
                  curve.applied.threshold_or_black, curve.applied.gain);
    // The field threshold_or_black depends on the plan's mode: a threshold in the mode 1 line
    // above, the black level here.
    std::snprintf(detail[2], sizeof detail[2], "black level %u  gain %u/128", stretch.applied.threshold_or_black,
                  static_cast<unsigned>(stretch.applied.gain));
    const std::string s = std::to_string(curve.strength);
    const Column columns[3] = {
        {"original", detail[0], original.data(), identity, {235, 235, 235}},
        {"mode 1 dark-curve s=" + s, detail[1], dark_curve.data(), curve_map, {255, 168, 56}},
        {"mode 2 black-stretch s=" + s, detail[2], black_stretch.data(), stretch_map, {80, 196, 255}},
    };

    const int panel_w = static_cast<int>(std::min(width, panel_width));
    // Keeps the aspect ratio, rounding to nearest: 1366 x 768 at 480 wide gives 270 rows where
    // plain division would give 269. A width of 0 would divide by zero.
    const int panel_h = static_cast<int>((uint64_t{height} * static_cast<uint64_t>(panel_w) + width / 2) / width);
    const int curve_side = std::min(panel_w, 256);
    const int title_h = 7 * kTitleScale;
    // Two outer margins and two between the columns: panels of 480 give 24 + 1440 + 24 = 1488.
    const int canvas_w = kMargin * 2 + panel_w * 3 + kMargin * 2;
    // Adds up the same steps by which y advances in the loop below; a row added or resized there
    // must be changed here too. A 720 x 576 frame with panels of 480 x 384 gives 849.
    const int canvas_h = kMargin + title_h + kGap + panel_h + kGap + 7 + kGap + 7 + 4 + kHistogramHeight + kGap + 7 +
                         4 + curve_side + kMargin;
    RgbCanvas canvas(static_cast<uint32_t>(canvas_w), static_cast<uint32_t>(canvas_h), kBackground);

    for (int c = 0; c < 3; ++c) {
        const Column& column = columns[c];
        const int x = kMargin + c * (panel_w + kMargin);
        int y = kMargin;
        canvas.text(x, y, column.title, kText, kTitleScale);
        y += title_h + kGap;
        // The panel's size, then the plane's stride, width and height.
        canvas.draw_grey(x, y, panel_w, panel_h, column.plane, width, width,  // NOLINT(readability-suspicious-call-argument)
                         height);
        y += panel_h + kGap;
        canvas.text(x, y, column.detail, kDimText);
        y += 7 + kGap;
        canvas.text(x, y, "luma histogram (sqrt scale)", kDimText);
        y += 7 + 4;
        // Counts the full-size plane rather than the scaled panel, so scaling does not alter the
        // histogram.
        draw_histogram(canvas, x, y, panel_w, kHistogramHeight, histogram(column.plane, count));
        y += kHistogramHeight + kGap;
        canvas.text(x, y, "tone curve: input -> output", kDimText);
        y += 7 + 4;
        draw_tone_curve(canvas, x, y, curve_side, column.map, column.curve);
    }
    return canvas;
}

void write_png(const RgbCanvas& canvas, OutputFile& out) {
    // The whole picture is encoded before the first write, so an error thrown while encoding
    // leaves out untouched and uncommitted.
    const auto png = encode_png(canvas.pixels().data(), canvas.width(), canvas.height(), 3, out.name());
    out.write(png.data(), png.size());
    out.commit();
}

}  // namespace zanfor::cli
