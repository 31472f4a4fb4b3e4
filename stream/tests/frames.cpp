// SPDX-License-Identifier: BSD-2-Clause
#include "frames.h"

#include <cstring>
#include <stdexcept>

namespace zanfor::stream_test {

// Builds test frames that own their sample bytes and runs them through the stream's C interface.
// Samples deeper than 8 bits are two-byte words in host byte order, the rest single bytes. plane()
// lends out the frame's own buffer, so applying a plan rewrites that frame in place.
Frame::Frame(uint32_t w, uint32_t h, uint32_t b, uint32_t padding) : width(w), height(h), bits(b) {
    stride = w * sample_bytes() + padding;
    bytes.assign(std::size_t{stride} * h, 0);
}

uint32_t Frame::at(uint32_t x, uint32_t y) const {
    const uint8_t* p = bytes.data() + std::size_t{y} * stride + std::size_t{x} * sample_bytes();
    if (bits == 8) return *p;
    // Copying through a local word keeps the read valid at an odd address, which odd padding can
    // produce.
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}

void Frame::set(uint32_t x, uint32_t y, uint32_t value) {
    uint8_t* p = bytes.data() + std::size_t{y} * stride + std::size_t{x} * sample_bytes();
    if (bits == 8) {
        *p = static_cast<uint8_t>(value);
    } else {
        const auto w = static_cast<uint16_t>(value);
        std::memcpy(p, &w, 2);
    }
}

ZanforPlane Frame::plane() { return ZanforPlane{bytes.data(), stride, width, height, bits, alignment, range, interlaced}; }

Frame from_plane(const Plane& p, uint32_t width, uint32_t height) {
    Frame f(width, height);
    // Replaces the zeroed buffer, so p must hold width * height bytes to match the stride already
    // set.
    f.bytes = p;
    return f;
}

Frame enlarged(const Frame& f, uint32_t k) {
    Frame e(f.width * k, f.height * k, f.bits);
    e.alignment = f.alignment;
    e.range = f.range;
    for (uint32_t y = 0; y < e.height; ++y)
        for (uint32_t x = 0; x < e.width; ++x) e.set(x, y, f.at(x / k, y / k));
    return e;
}

Frame deepened(const Frame& f8, uint32_t bits, ZanforAlignment alignment) {
    Frame d(f8.width, f8.height, bits);
    d.alignment = alignment;
    d.range = f8.range;
    d.interlaced = f8.interlaced;
    // High alignment always totals 8: at 10 bits, 2 + 6, so 5 is stored as 1280; low alignment
    // shifts by 2 and stores 20. Depths below 8 would wrap.
    const uint32_t shift = bits - 8 + (alignment == ZANFOR_ALIGN_HIGH ? 16 - bits : 0);
    for (uint32_t y = 0; y < f8.height; ++y)
        for (uint32_t x = 0; x < f8.width; ++x) d.set(x, y, f8.at(x, y) << shift);
    return d;
}

ZanforFramePlan first_plan(Frame& frame, const ZanforStreamSettings& settings) {
    ZanforStream* stream = zanfor_stream_new(&settings);
    if (stream == nullptr) throw std::runtime_error("settings refused");
    ZanforPlane plane = frame.plane();
    ZanforFramePlan plan;
    const bool planned = zanfor_stream_push(stream, &plane) == 0 && zanfor_stream_pop(stream, &plan) == 0;
    // Freed before the check, so a refused frame does not leak the stream.
    zanfor_stream_free(stream);
    if (!planned) throw std::runtime_error("the stream refused a test frame");
    return plan;
}

std::vector<Frame> run_stream(const std::vector<Frame>& frames, const ZanforStreamSettings& settings,
                              std::vector<ZanforFramePlan>* plans) {
    ZanforStream* stream = zanfor_stream_new(&settings);
    if (stream == nullptr) throw std::runtime_error("settings refused");
    std::vector<Frame> out;
    for (const Frame& frame : frames) {
        out.push_back(frame);
        // Taken from the stored copy, so the caller's frame stays unchanged; made anew each turn
        // because push_back may move the frames.
        ZanforPlane plane = out.back().plane();
        ZanforFramePlan plan;
        if (zanfor_stream_push(stream, &plane) != 0 || zanfor_stream_pop(stream, &plan) != 0 ||
            zanfor_stream_apply_frame(&plan, &plane) != 0)
            throw std::runtime_error("the stream refused a test frame");
        // Appends without clearing, so plans already in the vector stay ahead of these.
        if (plans != nullptr) plans->push_back(plan);
    }
    zanfor_stream_free(stream);
    return out;
}

}  // namespace zanfor::stream_test
