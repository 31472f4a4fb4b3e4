// SPDX-License-Identifier: BSD-2-Clause
#include "video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "av_failure.h"
#include "media_error.h"

namespace zanfor::media::container {

// Turns a stream's packets into frames through libavcodec. The constructor finds and opens the
// decoder; the caller then alternates send() with receive() until that returns false, and sends
// null at the end to draw out delayed frames. ended_ tells the final false from a request for more
// packets.
VideoDecoder::VideoDecoder(const AVStream* stream, const std::string& source) {
    const AVCodecParameters* parameters = stream->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        throw MediaError(source + ": video stream " + std::to_string(stream->index) + " (" +
                         avcodec_get_name(parameters->codec_id) + ") cannot be decoded: this FFmpeg has no decoder for it");
    }
    context_ = avcodec_alloc_context3(codec);
    if (context_ == nullptr) throw MediaError(source + ": out of memory");
    // The destructor does not run when the constructor throws, so the context is freed here before
    // the error leaves.
    const auto fail = [&](int status, const char* what) {
        const std::string cause = av_failure(status);
        avcodec_free_context(&context_);
        throw MediaError(source + ": video stream " + std::to_string(stream->index) + " (" + codec->name + "): " +
                         what + ": " + cause);
    };
    if (const int status = avcodec_parameters_to_context(context_, parameters); status < 0)
        fail(status, "cannot set up its decoder");
    // Tells the decoder the unit of the packets' timestamps.
    context_->pkt_timebase = stream->time_base;
    // FFmpeg's own threading: as many as it judges right for the machine.
    context_->thread_count = 0;
    // Frame threading delays output, so a frame may appear several packets after its own.
    context_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (const int status = avcodec_open2(context_, codec, nullptr); status < 0) fail(status, "cannot open its decoder");
}

VideoDecoder::~VideoDecoder() { avcodec_free_context(&context_); }

void VideoDecoder::send(const AVPacket* packet, const std::string& what) {
    // AVERROR_EOF means the decoder was already told of the end, and the packet is dropped without
    // an error.
    const int status = avcodec_send_packet(context_, packet);
    // AVERROR(EAGAIN) cannot happen: every frame is received before the next send.
    if (status < 0 && status != AVERROR_EOF) check_av(status, what + ": the video cannot be decoded");
}

bool VideoDecoder::receive(AVFrame* frame, const std::string& what) {
    const int status = avcodec_receive_frame(context_, frame);
    if (status == 0) return true;
    if (status == AVERROR(EAGAIN)) return false;
    if (status == AVERROR_EOF) {
        // Reached once null has been sent and the remaining frames are out.
        ended_ = true;
        return false;
    }
    check_av(status, what + ": the video cannot be decoded");
    return false;
}

}  // namespace zanfor::media::container
