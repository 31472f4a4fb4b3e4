// SPDX-License-Identifier: BSD-2-Clause
// 8-bit pictures through the stream layer as a host runs it, the bytes a
// front end's output must match. Header-only, so that a test links
// whichever form of the stream layer it needs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zanfor_stream.h"

namespace testing_support {

// Pictures (stride = width) through one stream: push each, apply the plans
// that come out, finish at the end; before each picture listed in
// restarts, finish and reset. The plans, in order, into plans when given.
inline std::vector<std::vector<uint8_t>> as_a_host_streams(std::vector<std::vector<uint8_t>> pictures,
                                                           uint32_t width, uint32_t height,
                                                           const ZanforStreamSettings& settings,
                                                           const std::vector<std::size_t>& restarts = {},
                                                           std::vector<ZanforFramePlan>* plans = nullptr) {
    ZanforStream* stream = zanfor_stream_new(&settings);
    if (stream == nullptr) {
        ADD_FAILURE() << "the stream layer refused the settings";
        return pictures;
    }
    std::size_t applied = 0;
    const auto apply_ready = [&] {
        ZanforFramePlan plan;
        while (zanfor_stream_pop(stream, &plan) == 0) {
            if (plans != nullptr) plans->push_back(plan);
            EXPECT_EQ(zanfor_stream_apply(&plan, pictures[applied++].data(), width, width, height), 0);
        }
    };
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (std::find(restarts.begin(), restarts.end(), i) != restarts.end()) {
            zanfor_stream_finish(stream);
            apply_ready();
            zanfor_stream_reset(stream);
        }
        const ZanforPlane plane = zanfor_plane_8bit(pictures[i].data(), width, width, height);
        EXPECT_EQ(zanfor_stream_push(stream, &plane), 0);
        apply_ready();
    }
    zanfor_stream_finish(stream);
    apply_ready();
    EXPECT_EQ(applied, pictures.size());
    zanfor_stream_free(stream);
    return pictures;
}

}  // namespace testing_support
