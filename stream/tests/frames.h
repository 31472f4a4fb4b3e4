// SPDX-License-Identifier: BSD-2-Clause
// Frames of any size, depth, alignment and range for the stream layer's
// tests, and runs of them through the C interface.
#pragma once

#include <cstdint>
#include <vector>

#include "clips.h"
#include "zanfor_stream.h"

namespace zanfor::stream_test {

struct Frame {
    uint32_t width = 0, height = 0, bits = 8;
    ZanforAlignment alignment = ZANFOR_ALIGN_LOW;
    ZanforRange range = ZANFOR_RANGE_FULL;
    int32_t interlaced = 0;
    uint32_t stride = 0;  // bytes
    std::vector<uint8_t> bytes;

    Frame() = default;
    Frame(uint32_t w, uint32_t h, uint32_t b = 8, uint32_t padding = 0);
    uint32_t sample_bytes() const { return bits > 8 ? 2 : 1; }
    // The stored byte or word.
    uint32_t at(uint32_t x, uint32_t y) const;
    void set(uint32_t x, uint32_t y, uint32_t value);
    ZanforPlane plane();
    friend bool operator==(const Frame& a, const Frame& b) { return a.bytes == b.bytes; }
};

// An 8-bit frame from a test plane (stride = width).
Frame from_plane(const Plane& p, uint32_t width, uint32_t height);
// Every sample k times in each direction.
Frame enlarged(const Frame& f, uint32_t k);
// The same 8-bit values shifted to depth b and stored with the alignment.
Frame deepened(const Frame& f8, uint32_t bits, ZanforAlignment alignment);

// The plan a new stream gives for this one frame, not applied.
ZanforFramePlan first_plan(Frame& frame, const ZanforStreamSettings& settings);

// Each frame through one stream (push, pop, apply); the plans too when asked.
std::vector<Frame> run_stream(const std::vector<Frame>& frames, const ZanforStreamSettings& settings,
                              std::vector<ZanforFramePlan>* plans = nullptr);

}  // namespace zanfor::stream_test
