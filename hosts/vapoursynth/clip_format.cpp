// SPDX-License-Identifier: BSD-2-Clause
#include "clip_format.h"

#include <array>
#include <cstdint>
#include <vector>

#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

namespace zanfor::vapoursynth {

namespace {

// Whether the stream layer judges frames of this depth: asked of the stream
// layer itself, so that the plugin takes every depth as soon as it does.
bool depth_taken(int bits) {
    // Depths outside the stream layer's stated limits are turned down without building a probe.
    if (bits < static_cast<int>(ZANFOR_STREAM_MIN_BITS) || bits > static_cast<int>(ZANFOR_STREAM_MAX_BITS))
        return false;
    // The probe is one zero-filled frame of the smallest size, which keeps the question cheap.
    const uint32_t width = ENHANCE_MIN_WIDTH, height = ENHANCE_MIN_HEIGHT;
    // Samples deeper than 8 bits take two bytes each: at 10 bits the stride is twice the width, at
    // 8 bits it equals the width.
    const uint32_t stride = width * (bits > 8 ? 2u : 1u);
    std::vector<uint8_t> samples(std::size_t{stride} * height);
    ZanforStreamSettings settings;
    zanfor_stream_default_settings(&settings);
    ZanforStream* stream = zanfor_stream_new(&settings);
    if (stream == nullptr) return false;
    const ZanforPlane plane{samples.data(), stride, width, height, static_cast<uint32_t>(bits), ZANFOR_ALIGN_LOW,
                            ZANFOR_RANGE_FULL, 0};
    // The push result is the answer: 0 means the layer took the plane. The stream exists only for
    // this question and is freed before returning.
    const bool taken = zanfor_stream_push(stream, &plane) == 0;
    zanfor_stream_free(stream);
    return taken;
}

// "8" or "8 to 16": the depths depth_taken says yes to.
std::string depths_taken() {
    // low stays 0 until a first depth passes, while high follows each later one. If 8 through 16
    // all pass, low remains 8, high ends at 16 and the text is "8 to 16".
    int low = 0, high = 0;
    for (int bits = ZANFOR_STREAM_MIN_BITS; bits <= static_cast<int>(ZANFOR_STREAM_MAX_BITS); ++bits) {
        if (!depth_taken(bits)) continue;
        if (low == 0) low = bits;
        high = bits;
    }
    return low == high ? std::to_string(low) : std::to_string(low) + " to " + std::to_string(high);
}

// The largest frame: the library's own until the stream layer takes more.
std::string largest_size() {
    const bool large = zanfor_stream_size_accepted(ZANFOR_STREAM_MAX_WIDTH, ZANFOR_STREAM_MAX_HEIGHT) != 0;
    return large ? std::to_string(ZANFOR_STREAM_MAX_WIDTH) + "x" + std::to_string(ZANFOR_STREAM_MAX_HEIGHT)
                 : std::to_string(ENHANCE_MAX_WIDTH) + "x" + std::to_string(ENHANCE_MAX_HEIGHT);
}

std::string format_name(const VSVideoInfo& v, const VSAPI* vsapi) {
    // VapourSynth writes format names of up to 32 characters, hence the size. Starting out empty,
    // the name is still a valid string if nothing is written.
    char name[32] = "";
    vsapi->getVideoFormatName(&v.format, name);
    return name;
}

std::string size_text(const VSVideoInfo& v) { return std::to_string(v.width) + "x" + std::to_string(v.height); }

// broken returns true for a clip to refuse, and message is called only then. Both are plain
// function pointers, so the lambdas in the table cannot capture anything.
struct Rule {
    bool (*broken)(const VSVideoInfo&);
    std::string (*message)(const VSVideoInfo&, const VSAPI*);
};

// In the order they are checked: each rule may assume the ones before.
constexpr std::array<Rule, 4> kRules{{
    {[](const VSVideoInfo& v) { return v.format.colorFamily == cfUndefined || v.width == 0 || v.height == 0; },
     [](const VSVideoInfo&, const VSAPI*) {
         // The explicit std::string fixes the lambda's return type; a bare literal would return
         // const char* and not convert to Rule's pointer type.
         return std::string("the clip's format or size varies: give it a constant format and size");
     }},
    {[](const VSVideoInfo& v) { return v.format.colorFamily != cfGray && v.format.colorFamily != cfYUV; },
     [](const VSVideoInfo& v, const VSAPI* vsapi) {
         return "the clip is " + format_name(v, vsapi) + ": only GRAY and YUV clips have a luma plane to enhance";
     }},
    {[](const VSVideoInfo& v) { return v.format.sampleType != stInteger || !depth_taken(v.format.bitsPerSample); },
     [](const VSVideoInfo& v, const VSAPI* vsapi) {
         // depths_taken() probes every depth in turn, work that is done only once a clip is being
         // refused.
         return "the clip is " + format_name(v, vsapi) + ": the samples must be integers of " + depths_taken() +
                " bits";
     }},
    {[](const VSVideoInfo& v) {
         return zanfor_stream_size_accepted(static_cast<uint32_t>(v.width), static_cast<uint32_t>(v.height)) == 0;
     },
     [](const VSVideoInfo& v, const VSAPI*) {
         return "the clip is " + size_text(v) + ": frames from " + std::to_string(ENHANCE_MIN_WIDTH) + "x" +
                std::to_string(ENHANCE_MIN_HEIGHT) + " to " + largest_size() + " are taken";
     }},
}};

}  // namespace

// The first broken rule decides: a floating-point RGB clip is refused for being RGB, and its depth
// is never probed.
std::string clip_refusal(const VSVideoInfo& info, const VSAPI* vsapi) {
    for (const Rule& rule : kRules)
        if (rule.broken(info)) return rule.message(info, vsapi);
    return {};
}

}  // namespace zanfor::vapoursynth
