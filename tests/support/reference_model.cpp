// SPDX-License-Identifier: BSD-2-Clause
#include "reference_model.h"

#include <cmath>

namespace model {
namespace {

// Models the enhancement of an 8-bit plane one sample at a time: enhance() checks its arguments,
// derives parameters from the whole plane, then rewrites the plane in place. The parameters must
// be complete before the first write, because they are measured on the same bytes. Both rewrites
// cover whole groups of 8 columns, so the last width % 8 columns keep their values even where the
// statistics counted them.
uint8_t sample(const uint8_t* base, uint32_t stride, uint32_t x, uint32_t y) {
    return base[static_cast<uint64_t>(y) * stride + x];
}

}  // namespace

// Gives 65536 / t * min(1, 3r), where r = |2m / t - 1| and m is the dark average plus half the
// boost, capped at t - 10. For average 60, boost 20 and t = 100, m is 70, r is 0.4 and the gain
// 655. Each step rounds on its own, so merging steps can change the truncated result. Count and
// threshold must not be 0.
int32_t dark_curve_gain(uint32_t sum, uint32_t count, uint32_t threshold, uint32_t boost) {
    const double t = threshold;
    double a = sum;
    a = a / count;
    double h = a + static_cast<double>(boost / 2);
    double g = t - 10;
    double m = (g < h) ? g : h;
    double x = m + m;
    x = x / t;
    x = x - 1.0;
    double r = x < 0 ? -x : x;
    double p = t * r;
    // When m is exactly t / 2, p is 0 and the quotient is infinite; the cap of 3 makes it finite
    // again, and r = 0 then gives gain 0.
    double o = t / p;
    double k = (o > 3.0) ? 3.0 : o;
    double q = r * k;
    double v = q / t;
    double w = v * 65536.0;
    int32_t i = static_cast<int32_t>(std::trunc(w));
    return i > 32767 ? 32767 : i;
}

DarkCurve dark_curve_params(const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height,
                            uint32_t strength) {
    const uint32_t s = strength & 0xFF;
    uint64_t total = 0;
    uint64_t divisor = 0;
    if (width <= 352) {
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) total += sample(base, stride, x, y);
        divisor = uint64_t{width} * height;
    } else {
        const uint32_t blocks = width / 48;
        for (uint32_t y = 0; y + 4 <= height; y += 4)
            for (uint32_t block = 0; block < blocks; ++block)
                for (uint32_t offset = 0; offset < 48; offset += 4)
                    total += sample(base, stride, block * 48 + offset, y);
        // A block has 12 samples in each row read, and one row in four is read, hence 3 * height
        // per block. Width 400 gives 8 blocks, so columns 384 to 399 do not count towards the
        // mean.
        divisor = 3ull * blocks * height;
    }
    DarkCurve out{};
    out.mean = static_cast<uint32_t>(total / divisor);
    // A mean of 255 wraps to 0, which makes boost and threshold 0 and so selects the gain of -1
    // and no rewrite.
    const uint32_t g = (out.mean + 1) % 256;
    out.boost = static_cast<uint8_t>(g * s / 50);
    // Mean 99 at strength 5 gives g = 100, boost 10 and threshold 110; mean 219 at strength 10
    // gives 220 + 22, held at 230.
    out.threshold = static_cast<uint8_t>(g + out.boost > 230 ? 230 : g + out.boost);

    const uint32_t step = width <= 352 ? 1 : 4;
    for (uint32_t y = 0; y < height; y += step) {
        for (uint32_t x = 0; x < width; x += step) {
            const uint32_t p = sample(base, stride, x, y);
            if (p >= 19 && p <= out.threshold) {
                out.count += 1;
                out.sum += p;
            }
        }
    }
    // With no dark sample the sum is 0 too, so a count of 1 yields an average of 0 instead of a
    // division by zero.
    if (out.count == 0) out.count = 1;
    out.gain = out.threshold == 0 ? -1 : dark_curve_gain(out.sum, out.count, out.threshold, out.boost);
    return out;
}

BlackStretch black_stretch_params(const uint8_t* base, uint32_t stride, uint32_t width, uint32_t height,
                                  uint32_t strength) {
    const uint32_t s = strength & 0xFF;
    const uint32_t step = width <= 352 ? 1 : 4;
    uint32_t hist[256] = {};
    for (uint32_t y = 0; y < height; y += step)
        for (uint32_t x = 0; x < width; x += step) hist[sample(base, stride, x, y)] += 1;

    int64_t dark = 0;
    for (int v = 0; v <= 18; ++v) dark += hist[v];
    const int64_t estimate = width <= 352 ? int64_t{width} * height : int64_t{width} * height / 16;
    // On wide planes the estimate can be below the number of samples read, as the steps round up
    // when a side is not a multiple of 4, so the difference may be negative.
    const int64_t bright = estimate - dark < 0 ? 0 : estimate - dark;
    // The search ends where 4.8 % of the brighter samples, plus one, are reached: 25000 of them
    // need 1201.
    const int64_t needed = 1 + (bright * 48) / 1000;

    BlackStretch out{};
    out.search_value = 255;
    int64_t running = 0;
    for (int v = 19; v <= 255; ++v) {
        running += hist[v];
        if (running >= needed) {
            out.search_value = static_cast<uint8_t>(v);
            break;
        }
    }
    // Search value 40 at strength 5 gives 19 + 21 * 5 / 10 = 29. Up to strength 10 the sum is at
    // most 255, so the remainder changes nothing.
    uint32_t level = (19 + (out.search_value - 19u) * s / 10) % 256;
    if (level > 90) level = 90;
    out.black_level = static_cast<uint8_t>(level);
    // This is 255 * 128 / (255 - level) rounded down, so after the division by 128 in the rewrite
    // no sample exceeds 255. Level 29 gives 144, which takes 255 to 254.
    out.gain = 32640 / (255 - level);
    return out;
}

namespace {

// Needs one entry for each value that passes the v < 80 test in rewrite_black_stretch().
constexpr uint8_t kLift[80] = {
    0,  2,  4,  6,  7,  9,  10, 11, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25,
    26, 27, 28, 30, 31, 32, 33, 34, 35, 36, 37, 37, 38, 39, 40, 41, 42, 43, 44, 45,
    46, 47, 48, 49, 50, 50, 51, 52, 53, 54, 55, 56, 57, 58, 58, 59, 60, 61, 62, 63,
    64, 64, 65, 66, 67, 68, 69, 69, 70, 71, 72, 73, 74, 74, 75, 76, 77, 78, 78, 79,
};

void rewrite_dark_curve(uint8_t* base, uint32_t stride, uint32_t width, uint32_t height, const DarkCurve& c) {
    if (c.threshold == 0) return;
    const int32_t t = c.threshold;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = base + static_cast<uint64_t>(y) * stride;
        for (uint32_t group = 0; group + 8 <= width; group += 8) {
            bool touched = false;
            // Halving both sides makes the test coarser than p < t: with t = 111 a group whose
            // darkest sample is 110 is skipped. In a touched group, samples at or above t get d =
            // 0 and stay unchanged.
            for (uint32_t j = 0; j < 8; ++j) touched = touched || (row[group + j] / 2 < t / 2);
            if (!touched) continue;
            for (uint32_t j = 0; j < 8; ++j) {
                const int32_t p = row[group + j];
                const int32_t d = p < t ? t - p : 0;
                const int32_t product = d * p * c.gain;
                int32_t delta = static_cast<int32_t>(std::floor(product / 65536.0));
                if (delta < -128) delta = -128;
                if (delta > 127) delta = 127;
                row[group + j] = static_cast<uint8_t>((p - delta + 256) % 256);
            }
        }
    }
}

void rewrite_black_stretch(uint8_t* base, uint32_t stride, uint32_t width, uint32_t height,
                           const BlackStretch& b) {
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = base + static_cast<uint64_t>(y) * stride;
        for (uint32_t x = 0; x < width / 8 * 8; ++x) {
            const uint32_t p = row[x];
            const uint32_t u = p > b.black_level ? p - b.black_level : 0;
            const uint32_t v = u * b.gain / 128;
            row[x] = v < 80 ? kLift[v] : static_cast<uint8_t>(v);
        }
    }
}

}  // namespace

uint8_t enhance(uint8_t* base, uint32_t stride, uint32_t width, uint32_t height, uint32_t mode, uint32_t strength) {
    if (base == nullptr || width > 1920 || height > 1088 || width < 176 || height < 144 || stride < width) return 1;
    const uint32_t m = mode & 0xFF;
    const uint32_t s = strength & 0xFF;
    if ((m != 1 && m != 2) || s > 10) return 1;
    // Tested after validation, so a bad plane or mode is still refused at strength 0, while a good
    // one succeeds untouched.
    if (s == 0) return 0;
    if (m == 1)
        rewrite_dark_curve(base, stride, width, height, dark_curve_params(base, stride, width, height, s));
    else
        rewrite_black_stretch(base, stride, width, height, black_stretch_params(base, stride, width, height, s));
    return 0;
}

}  // namespace model
