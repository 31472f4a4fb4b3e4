// SPDX-License-Identifier: BSD-2-Clause
// The decoder of the enhanced video stream, with FFmpeg's own threading.
#pragma once

#include <string>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace zanfor::media::container {

class VideoDecoder {
public:
    // Throws MediaError naming source when the build has no decoder for
    // the stream's codec or it cannot be opened.
    VideoDecoder(const AVStream* stream, const std::string& source);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    const AVCodecContext* context() const { return context_; }

    // A packet of the stream in, or null for the end of the stream.
    // Throws MediaError(what + cause) when the decoder refuses it.
    void send(const AVPacket* packet, const std::string& what);
    // The next decoded frame: true with a frame, false when the decoder
    // needs more packets or (ended() then) has given its last frame.
    bool receive(AVFrame* frame, const std::string& what);
    bool ended() const { return ended_; }

private:
    AVCodecContext* context_ = nullptr;
    bool ended_ = false;
};

}  // namespace zanfor::media::container
