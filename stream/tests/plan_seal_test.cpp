// SPDX-License-Identifier: BSD-2-Clause
// A plan that no successful call filled, or that was changed since, is
// refused and writes nothing: a damaged rectangle would otherwise be
// written outside the plane.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "clips.h"

namespace zanfor::stream_test {
namespace {

constexpr uint32_t kW = 360, kH = 288;

struct Damage {
    const char* name;
    std::function<void(ZanforFramePlan&)> apply;
};

TEST(PlanSeal, DamagedPlansAreRefusedAndWriteNothing) {
    const Damage damages[] = {
        {"rectangle below the plane", [](ZanforFramePlan& p) { p.area_y = 200; }},
        {"rectangle past the right edge", [](ZanforFramePlan& p) { p.area_x = 1; }},
        {"rectangle wider than the plane", [](ZanforFramePlan& p) { p.area_width = kW + 8; }},
        {"rectangle wrapping around", [](ZanforFramePlan& p) { p.area_x = 0xFFFFFFF8u; }},
        {"mode", [](ZanforFramePlan& p) { p.mode = 3; }},
        {"strength", [](ZanforFramePlan& p) { p.strength = 11; }},
        {"edges", [](ZanforFramePlan& p) { std::memset(&p.edges, 0x7F, sizeof p.edges); }},
        {"black level", [](ZanforFramePlan& p) { p.applied.threshold_or_black = 250; }},
        {"gain", [](ZanforFramePlan& p) { p.applied.gain = 40000; }},
        {"one map entry", [](ZanforFramePlan& p) { p.map[77] ^= 1; }},
        {"the seal itself", [](ZanforFramePlan& p) { p.check ^= 0x100; }},
        {"all zero", [](ZanforFramePlan& p) { std::memset(&p, 0, sizeof p); }},
        {"never filled", [](ZanforFramePlan& p) { std::memset(&p, 0xA5, sizeof p); }},
    };
    const Plane frame = dark_texture(kW, kH, 0);
    const ZanforStreamSettings settings = settings_for(2, 10, 0);
    ZanforStream* stream = zanfor_stream_new(&settings);
    ZanforFramePlan good;
    ASSERT_EQ(zanfor_stream_plan(stream, frame.data(), kW, kW, kH, &good), 0);
    zanfor_stream_free(stream);
    Plane out = frame;
    ASSERT_EQ(zanfor_stream_apply(&good, out.data(), kW, kW, kH), 0) << "the undamaged plan applies";
    ASSERT_NE(out, frame);

    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        ZanforFramePlan plan = good;
        d.apply(plan);
        Plane touched = frame;
        EXPECT_EQ(zanfor_stream_apply(&plan, touched.data(), kW, kW, kH), 1);
        EXPECT_EQ(touched, frame);
    }
    // A sound plan for another size is refused too.
    Plane smaller(std::size_t{kW} * (kH - 1), 40);
    EXPECT_EQ(zanfor_stream_apply(&good, smaller.data(), kW, kW, kH - 1), 1);
}

// A refused plan call leaves the caller's plan as it was, so an old plan
// is not taken for the new frame's.
TEST(PlanSeal, RefusedPlanCallLeavesThePlanAlone) {
    const ZanforStreamSettings settings = settings_for(1, 6, 0);
    ZanforStream* stream = zanfor_stream_new(&settings);
    ZanforFramePlan plan;
    std::memset(&plan, 0x5C, sizeof plan);
    const ZanforFramePlan before = plan;
    EXPECT_EQ(zanfor_stream_plan(stream, nullptr, kW, kW, kH, &plan), 1);
    EXPECT_EQ(std::memcmp(&plan, &before, sizeof plan), 0);
    Plane frame = dark_texture(kW, kH, 0);
    EXPECT_EQ(zanfor_stream_apply(&plan, frame.data(), kW, kW, kH), 1);
    zanfor_stream_free(stream);
}

}  // namespace
}  // namespace zanfor::stream_test
