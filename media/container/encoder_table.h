// SPDX-License-Identifier: BSD-2-Clause
// Which encoder writes the enhanced video when none is asked for, and how
// each known encoder takes a constant-quality level and a speed preset.
#pragma once

#include <string>

struct AVCodec;
struct AVOutputFormat;

namespace zanfor::media::container {

// How an encoder is told its quality and speed; null names: it has no
// such setting.
struct EncoderStyle {
    const char* name;
    const char* quality_option;  // the constant-quality option ("crf")
    unsigned default_quality;    // a high-quality level on the encoder's scale
    const char* preset_option;   // the speed option ("preset", "cpu-used")
    const char* default_preset;  // null: the encoder's own default
    bool bitrate_zero;           // whether constant quality needs the bit rate at 0
    // An option that keeps an encoder that logs by itself from writing to
    // the terminal (its own value for it is taken instead, when given).
    const char* quiet_option;
    const char* quiet_value;
};

// The entry for an encoder; an encoder not in the table has no quality
// or preset setting the tool knows.
const EncoderStyle* encoder_style(const std::string& encoder_name);

// The default encoder for video of codec_id written to muxer: the first
// of the codec family's encoders (H.264 -> libx264, HEVC -> libx265, VP9
// -> libvpx-vp9, AV1 -> libsvtav1 or libaom-av1) that is built in and that
// the container takes, then libx264, then libvpx-vp9 (for WebM). Null when
// none is.
const AVCodec* default_encoder(int codec_id, const AVOutputFormat* muxer);

// Whether muxer stores each frame's presentation time, so that the
// encoder may reorder frames (B-frames); AVI stores only the order.
bool container_keeps_reordered_frames(const AVOutputFormat* muxer);

}  // namespace zanfor::media::container
