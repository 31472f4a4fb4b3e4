// SPDX-License-Identifier: BSD-2-Clause
// Split points: a run started fresh at a frame the stream marks gives the
// plans and bytes of the whole run from that frame on, for every setting,
// so a long stream can be enhanced in pieces and joined.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "clips.h"

namespace zanfor::stream_test {
namespace {

constexpr uint32_t kW = 400, kH = 300;

// Frames [first, last] of `clip` taken from another picture.
void cut_to(Clip& clip, uint32_t first, uint32_t last, uint32_t pattern) {
    const Clip other = dark_pan(kW, kH, last + 1, pattern);
    for (uint32_t f = first; f <= last; ++f) clip.frames[f] = other.frames[f];
}

void brighten(Clip& clip, uint32_t first, uint32_t last, int by) {
    for (uint32_t f = first; f <= last; ++f)
        for (uint8_t& s : clip.frames[f]) s = static_cast<uint8_t>(std::clamp(s + by, 0, 255));
}

struct ClipCase {
    const char* name;
    Clip (*make)();
    std::vector<uint64_t> split_points;  // with smoothing 25 and a look-ahead; empty: not checked
};

const ClipCase kClips[] = {
    {"three_scenes",
     [] {
         Clip c = dark_pan(kW, kH, 45, 0);
         cut_to(c, 15, 29, 2);
         cut_to(c, 30, 44, 3);
         return c;
     },
     {0, 15, 30}},
    // A flash two frames long right after a cut, then the scene the cut began.
    {"flash_after_cut",
     [] {
         Clip c = dark_pan(kW, kH, 40, 0);
         cut_to(c, 15, 39, 2);
         brighten(c, 20, 21, 90);
         return c;
     },
     {0, 15}},
    // A fade-in cut in its middle to a fade-out of another picture.
    {"fades_with_a_cut",
     [] {
         Clip c = dark_pan(kW, kH, 40, 2);
         cut_to(c, 20, 39, 0);
         scale_frames(c, 0, 19, 30, 100, 19);
         scale_frames(c, 20, 39, 100, 30, 19);
         return c;
     },
     {0, 20}},
    // Letterbox bars appear at frame 6, a cut inside them at 20.
    {"letterbox_appears",
     [] {
         Clip c = dark_pan(kW, kH, 36, 2);
         cut_to(c, 20, 35, 0);
         fill_box(c, 6, 35, 0, 0, kW, 24, 16);
         fill_box(c, 6, 35, 0, kH - 24, kW, 24, 16);
         return c;
     },
     {}},
    // Letterbox bars that something bright crosses on the four frames
    // before a cut: after it the area still keeps their thinner bars.
    {"bars_crossed_before_cut",
     [] {
         Clip c = dark_pan(kW, kH, 36, 2);
         cut_to(c, 20, 35, 0);
         fill_box(c, 0, 35, 0, 0, kW, 24, 16);
         fill_box(c, 0, 35, 0, kH - 24, kW, 24, 16);
         fill_box(c, 16, 19, 100, 0, 60, 24, 200);
         return c;
     },
     {}},
    // A flash inside one scene.
    {"flash",
     [] {
         Clip c = dark_pan(kW, kH, 30, 1);
         brighten(c, 12, 13, 90);
         return c;
     },
     {0}},
};

const ZanforStreamSettings kSettings[] = {
    settings_for(1, 10, 25, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_LIBRARY, ZANFOR_LOOKAHEAD_ON),
    settings_for(2, 10, 25, ZANFOR_ACTIVE_AREA_AUTO, ZANFOR_EDGES_WHOLE, ZANFOR_LOOKAHEAD_ON),
    settings_for(1, 8, 5, ZANFOR_ACTIVE_AREA_AUTO, ZANFOR_EDGES_WHOLE, ZANFOR_LOOKAHEAD_ON),
    settings_for(2, 10, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_LIBRARY, ZANFOR_LOOKAHEAD_ON),
    settings_for(1, 10, 25, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_LIBRARY, ZANFOR_LOOKAHEAD_OFF),
    settings_for(2, 7, 9, ZANFOR_ACTIVE_AREA_AUTO, ZANFOR_EDGES_WHOLE, ZANFOR_LOOKAHEAD_OFF),
};

std::string describe(const ZanforStreamSettings& s) {
    return "mode " + std::to_string(s.mode) + " smooth " + std::to_string(s.smooth_frames) + " lookahead " +
           (s.lookahead == ZANFOR_LOOKAHEAD_ON ? "on" : "off") + " area " +
           (s.active_area == ZANFOR_ACTIVE_AREA_AUTO ? "auto" : "full");
}

// Two plans alike but for what only the whole run can know: the frame's
// number in the stream, whether it is a split point, and the seal.
bool same_plan(ZanforFramePlan a, ZanforFramePlan b) {
    for (ZanforFramePlan* p : {&a, &b}) {
        p->frame = 0;
        p->split_point = 0;
        p->check = 0;
    }
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The first frame from `from` on where a fresh run started there differs
// from the whole run, or -1.
int64_t first_difference(const Clip& clip, const ZanforStreamSettings& settings,
                         const std::vector<Plane>& whole_out, const std::vector<ZanforFramePlan>& whole,
                         std::size_t from) {
    std::vector<ZanforFramePlan> plans;
    const auto out = stream_output(clip, settings, &plans, from);
    for (std::size_t i = 0; i < plans.size(); ++i)
        if (!same_plan(plans[i], whole[from + i]) || out[i] != whole_out[from + i]) return static_cast<int64_t>(from + i);
    return -1;
}

// The split points, as a look-ahead run with the same settings marks them:
// the scenes do not depend on the look-ahead, and its plans come out late
// enough to know whether an earlier scene is taken up again.
std::vector<uint64_t> split_points(const Clip& clip, ZanforStreamSettings settings) {
    settings.lookahead = ZANFOR_LOOKAHEAD_ON;
    std::vector<ZanforFramePlan> plans;
    stream_output(clip, settings, &plans);
    std::vector<uint64_t> points;
    for (const ZanforFramePlan& p : plans)
        if (p.split_point) points.push_back(p.frame);
    return points;
}

class SplitPoints : public ::testing::TestWithParam<ClipCase> {};

TEST_P(SplitPoints, ARunFromEachGivesTheWholeRunsPlansAndBytes) {
    const ClipCase& c = GetParam();
    const Clip clip = c.make();
    for (const ZanforStreamSettings& settings : kSettings) {
        SCOPED_TRACE(describe(settings));
        std::vector<ZanforFramePlan> whole;
        const auto whole_out = stream_output(clip, settings, &whole);
        const auto points = split_points(clip, settings);
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(points.front(), 0u);
        if (!c.split_points.empty() && settings.smooth_frames == 25 && settings.lookahead == ZANFOR_LOOKAHEAD_ON) {
            EXPECT_EQ(points, c.split_points);
        }
        for (const uint64_t k : points) EXPECT_EQ(first_difference(clip, settings, whole_out, whole, k), -1) << "from " << k;
        // A stream without a look-ahead marks only what it already knows.
        for (const ZanforFramePlan& p : whole) {
            if (p.split_point) {
                EXPECT_NE(std::find(points.begin(), points.end(), p.frame), points.end()) << p.frame;
            }
        }
    }
}

// The comparison tells a wrong split: one frame either side of a cut that
// is a split point, the run differs from the whole.
TEST_P(SplitPoints, OneFrameOffDiffers) {
    const ClipCase& c = GetParam();
    const Clip clip = c.make();
    const ZanforStreamSettings& settings = kSettings[0];
    std::vector<ZanforFramePlan> whole;
    const auto whole_out = stream_output(clip, settings, &whole);
    for (const uint64_t k : split_points(clip, settings)) {
        if (k == 0) continue;
        EXPECT_NE(first_difference(clip, settings, whole_out, whole, k - 1), -1) << "from " << k - 1;
        EXPECT_NE(first_difference(clip, settings, whole_out, whole, k + 1), -1) << "from " << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, SplitPoints, ::testing::ValuesIn(kClips),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace zanfor::stream_test
