// SPDX-License-Identifier: BSD-2-Clause
#include "encoder_table.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <array>
#include <cstring>

#include "muxer.h"

namespace zanfor::media::container {
namespace {

// Quality levels that look the same as their input to most viewers: a
// little below each encoder's default level.
constexpr std::array<EncoderStyle, 6> kStyles{{
    {"libx264", "crf", 18, "preset", "medium", false, nullptr, nullptr},
    {"libx265", "crf", 20, "preset", "medium", false, "x265-params", "log-level=error"},
    {"libvpx-vp9", "crf", 24, "cpu-used", nullptr, true, nullptr, nullptr},
    {"libvpx", "crf", 10, "cpu-used", nullptr, true, nullptr, nullptr},
    {"libsvtav1", "crf", 28, "preset", nullptr, false, nullptr, nullptr},
    {"libaom-av1", "crf", 28, "cpu-used", nullptr, true, nullptr, nullptr},
}};

// The encoders tried for each codec family, in order.
struct Family {
    AVCodecID codec;
    std::array<const char*, 2> encoders;
};
constexpr std::array<Family, 5> kFamilies{{
    {AV_CODEC_ID_H264, {"libx264", nullptr}},
    {AV_CODEC_ID_HEVC, {"libx265", nullptr}},
    {AV_CODEC_ID_VP9, {"libvpx-vp9", nullptr}},
    {AV_CODEC_ID_VP8, {"libvpx", nullptr}},
    {AV_CODEC_ID_AV1, {"libsvtav1", "libaom-av1"}},
}};
// For every other codec, or a container that does not take the family's.
constexpr std::array<const char*, 2> kFallbacks{"libx264", "libvpx-vp9"};

const AVCodec* usable(const char* name, const AVOutputFormat* muxer) {
    if (name == nullptr) return nullptr;
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (codec == nullptr || !container_takes(muxer, codec->id)) return nullptr;
    return codec;
}

// Containers that keep no presentation times.
constexpr std::array<const char*, 1> kOrderOnly{"avi"};

}  // namespace

bool container_keeps_reordered_frames(const AVOutputFormat* muxer) {
    return std::ranges::none_of(kOrderOnly, [&](const char* name) { return std::strcmp(muxer->name, name) == 0; });
}

const EncoderStyle* encoder_style(const std::string& encoder_name) {
    for (const EncoderStyle& style : kStyles)
        if (encoder_name == style.name) return &style;
    return nullptr;
}

const AVCodec* default_encoder(int codec_id, const AVOutputFormat* muxer) {
    for (const Family& family : kFamilies) {
        if (family.codec != codec_id) continue;
        for (const char* name : family.encoders)
            if (const AVCodec* codec = usable(name, muxer)) return codec;
    }
    for (const char* name : kFallbacks)
        if (const AVCodec* codec = usable(name, muxer)) return codec;
    return nullptr;
}

}  // namespace zanfor::media::container
