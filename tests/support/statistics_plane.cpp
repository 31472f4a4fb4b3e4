// SPDX-License-Identifier: BSD-2-Clause
#include "statistics_plane.h"

#include <cstdlib>

#include "reference_model.h"

namespace testing_support {
namespace {

// Builds planes backwards from the mean, dark count and dark sum that mode 1 should measure, and
// searches for statistics where rounding changes the gain. rounding_edge_targets() compares the
// model's gain with exact_gain_floor() and keeps a target only if plane_with_statistics() can
// realise it. At this width the model reads every sample, so each one placed counts in full.
constexpr uint32_t kWidth = 176, kHeight = 144, kSamples = kWidth * kHeight;

struct Threshold {
    uint32_t boost, threshold;
};

// Repeats the formula of model::dark_curve_params() and must stay in step with it, or the planes
// built here fail the final check.
Threshold threshold_for(uint32_t mean, uint32_t strength) {
    const uint32_t g = (mean + 1) % 256;
    const uint32_t b = g * strength / 50;
    return {b, g + b > 230 ? 230 : g + b};
}

}  // namespace

int64_t exact_gain_floor(uint32_t sum, uint32_t count, uint32_t threshold, uint32_t boost) {
    // M = min(t - 10, sum / count + b / 2) = mn / count.
    const int64_t c = count, t = threshold;
    // Scaling by count keeps everything whole. For sum 45, count 1, t = 100 and boost 20, mn is
    // 55, the distance 10 and the result 65536 * 30 / 10000 = 196. t must not be 0.
    const int64_t mn = std::min((t - 10) * c, int64_t{sum} + int64_t{boost / 2} * c);
    const int64_t distance = std::llabs(2 * mn - t * c);  // |2M - t| * count
    if (3 * distance >= t * c) return 65536 / t;          // full depth: W = 65536 / t
    return 65536 * 3 * distance / (t * t * c);
}

std::optional<GuardedPlane> plane_with_statistics(const DarkCurveTarget& target) {
    const Threshold th = threshold_for(target.mean, target.strength);
    const uint32_t c = target.dark_count, sum = target.dark_sum;
    if (c == 0 || c > kSamples || sum < 19 * c || sum > th.threshold * c) return std::nullopt;

    // The rest of the plane is 0 or above t, with a sum that puts the mean
    // where it must be.
    const uint32_t rest = kSamples - c;
    // The mean is rounded down, so kSamples consecutive totals give the same one; low and high
    // bound what the other samples may add.
    const int64_t low = int64_t{target.mean} * kSamples - sum;
    const int64_t high = low + kSamples - 1;
    int64_t rest_sum = -1;
    uint32_t raised = 0;
    for (int64_t candidate = std::max<int64_t>(low, 0); candidate <= high; ++candidate) {
        // The fewest samples that can hold candidate at 255 each; more would only raise the
        // minimum, since each must exceed t. A candidate of 600 needs 3, which works up to t =
        // 199.
        const auto j = static_cast<uint32_t>((candidate + 254) / 255);
        if (j <= rest && int64_t{j} * (th.threshold + 1) <= candidate) {
            rest_sum = candidate;
            raised = j;
            break;
        }
    }
    if (rest_sum < 0) return std::nullopt;

    GuardedPlane plane(kWidth, kHeight, kWidth);
    // Spreads the sum evenly: 100 over 3 samples becomes 34, 33, 33. The bounds checked above keep
    // each value within 19..t.
    const uint32_t dark_base = sum / c, dark_extra = sum % c;
    const uint32_t raised_base = raised ? static_cast<uint32_t>(rest_sum / raised) : 0;
    const uint32_t raised_extra = raised ? static_cast<uint32_t>(rest_sum % raised) : 0;
    plane.fill([&](uint32_t x, uint32_t y) -> uint8_t {
        const uint32_t i = y * kWidth + x;
        if (i < c) return static_cast<uint8_t>(dark_base + (i < dark_extra));
        if (i < c + raised) return static_cast<uint8_t>(raised_base + (i - c < raised_extra));
        return 0;
    });

    const model::DarkCurve got = model::dark_curve_params(plane.base(), kWidth, kWidth, kHeight, target.strength);
    if (got.mean != target.mean || got.count != c || got.sum != sum) return std::nullopt;
    return plane;
}

std::vector<DarkCurveTarget> rounding_edge_targets(std::size_t how_many) {
    std::vector<DarkCurveTarget> found;
    const uint32_t counts[] = {24768, 12672, 20000, 5000, 1000};
    for (uint8_t s = 1; s <= 10 && found.size() < how_many; ++s) {
        // The limit is tested between means, and one mean can add a target for each of the five
        // counts, so the result may exceed how_many by up to four.
        for (uint32_t mean = 20; mean < 255 && found.size() < how_many; mean += 7) {
            const Threshold th = threshold_for(mean, s);
            for (const uint32_t c : counts) {
                for (uint32_t sum = 19 * c; sum <= th.threshold * c; sum += 1 + c / 97) {
                    const int32_t rounded = model::dark_curve_gain(sum, c, th.threshold, th.boost);
                    if (rounded == exact_gain_floor(sum, c, th.threshold, th.boost)) continue;
                    // Building a plane is the costly step, so it comes after the gain comparison.
                    if (!plane_with_statistics({s, mean, c, sum})) continue;
                    found.push_back({s, mean, c, sum});
                    break;  // one per count keeps the set varied
                }
            }
        }
    }
    return found;
}

}  // namespace testing_support
