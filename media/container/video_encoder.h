// SPDX-License-Identifier: BSD-2-Clause
// The encoder of the enhanced video: the input's size, pixel format, time
// base, frame rate, field order and colour tags, with FFmpeg's own
// threading; the codec, quality, preset and options as requested.
#pragma once

#include <string>

#include "zanfor_container.h"

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVOutputFormat;
struct AVPacket;
struct AVStream;

namespace zanfor::media::container {

// The encoder the request names, or the default for the input's codec;
// throws MediaError naming output when it is not built in or the
// container cannot hold what it writes.
const AVCodec* chosen_encoder(const EncoderRequest& request, const AVStream* input, const AVOutputFormat* muxer,
                              const std::string& output);

class VideoEncoder {
public:
    // Opened for frames like first (decoded from input). Throws MediaError
    // naming output for a pixel format the encoder does not take, an
    // option it does not know, or a failure to open.
    VideoEncoder(const AVCodec* codec, const EncoderRequest& request, const AVStream* input, const AVFrame* first,
                 const AVOutputFormat* muxer, const std::string& output);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    const AVCodecContext* context() const { return context_; }
    // A frame in (null: the end); then receive until it returns false.
    void send(const AVFrame* frame, const std::string& what);
    bool receive(AVPacket* packet, const std::string& what);

private:
    AVCodecContext* context_ = nullptr;
};

}  // namespace zanfor::media::container
