// SPDX-License-Identifier: BSD-2-Clause
#include "demuxer.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "av_failure.h"
#include "media_error.h"

namespace zanfor::media::container {
namespace {

// Opens an input with libavformat, picks its best video stream and hands out the packets of all
// streams in turn. An input that can be read at any position is opened by name; any other is fed
// through read_pipe(), which FFmpeg calls to refill its buffer. The log capture is installed
// before opening, so failures can carry the cause FFmpeg logged. The InputFile is held by
// reference and must outlive the Demuxer.
constexpr int kPipeBufferBytes = 1 << 20;

// Called from FFmpeg's C code, which an exception must not pass through, so a failed read becomes
// EIO. Zero bytes mean the end and are reported as AVERROR_EOF, the value FFmpeg expects for it.
extern "C" int read_pipe(void* opaque, uint8_t* buffer, int size) {
    auto* file = static_cast<InputFile*>(opaque);
    try {
        const std::size_t got = file->read_some(buffer, static_cast<std::size_t>(size));
        return got == 0 ? AVERROR_EOF : static_cast<int>(got);
    } catch (...) {
        return AVERROR(EIO);
    }
}

// "audio aac, subtitle mov_text": what a file without video has instead.
std::string stream_list(const AVFormatContext* context) {
    std::string list;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* codec = context->streams[i]->codecpar;
        const char* type = av_get_media_type_string(codec->codec_type);
        list += (list.empty() ? "" : ", ") + std::string(type ? type : "unknown") + " " +
                avcodec_get_name(codec->codec_id);
    }
    return list.empty() ? "none" : list;
}

}  // namespace

Demuxer::Demuxer(InputFile& file) : file_(file), name_(file.name()) {
    capture_av_log();
    context_ = avformat_alloc_context();
    if (context_ == nullptr) throw MediaError(name_ + ": out of memory");
    std::string url;
    if (file.positional()) {
        // "file:" keeps a name with a colon from being taken for a protocol.
        url = "file:" + name_;
    } else {
        auto* buffer = static_cast<uint8_t*>(av_malloc(kPipeBufferBytes));
        // A failed buffer also leaves pipe_ null, so one branch handles both failures; av_free()
        // accepts null. No seek function is given, so FFmpeg treats the input as a forward-only
        // stream.
        pipe_ = buffer ? avio_alloc_context(buffer, kPipeBufferBytes, 0, &file, read_pipe, nullptr, nullptr) : nullptr;
        if (pipe_ == nullptr) {
            av_free(buffer);
            avformat_free_context(context_);
            throw MediaError(name_ + ": out of memory");
        }
        context_->pb = pipe_;
    }
    if (const int status = avformat_open_input(&context_, url.c_str(), nullptr, nullptr); status < 0) {
        // avformat_open_input frees the context on failure.
        const std::string cause = av_failure(status);
        if (pipe_) {
            // Closing a format context leaves a caller's own AVIOContext alone, so it is released
            // by hand. The buffer is reached through pipe_, as libavformat may have replaced the
            // one allocated above.
            av_freep(&pipe_->buffer);
            avio_context_free(&pipe_);
        }
        throw MediaError(name_ + ": unknown format: not Y4M, PGM, PPM or PNG, nor a container FFmpeg's libraries can read (" +
                         cause + "; for raw planar YUV give --size WxH and --format)");
    }
    // Does the destructor's work, since that does not run when the constructor throws. It never
    // returns, so the code after each call can count on the check having passed.
    const auto fail = [&](const std::string& message) {
        avformat_close_input(&context_);
        if (pipe_) {
            av_freep(&pipe_->buffer);
            avio_context_free(&pipe_);
        }
        throw MediaError(name_ + ": " + message);
    };
    if (const int status = avformat_find_stream_info(context_, nullptr); status < 0)
        fail("cannot read the streams: " + av_failure(status));
    video_index_ = av_find_best_stream(context_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // The index is tested first because video() uses it to reach into the stream array. An
    // attached picture, such as the cover of a music file, does not count as video.
    if (video_index_ < 0 || (video()->disposition & AV_DISPOSITION_ATTACHED_PIC))
        fail("has no video stream (its streams: " + stream_list(context_) + ")");
    // What opening logged (a look for an index past a short file's end) is
    // not what reading will say.
    take_input_error();
}

Demuxer::~Demuxer() {
    avformat_close_input(&context_);
    if (pipe_) {
        av_freep(&pipe_->buffer);
        avio_context_free(&pipe_);
    }
}

AVStream* Demuxer::video() const { return context_->streams[video_index_]; }

bool Demuxer::read(AVPacket* packet, const std::string& what) {
    const int status = av_read_frame(context_, packet);
    // Tested before check_av(), which would throw for it, as AVERROR_EOF is negative like the real
    // errors.
    if (status == AVERROR_EOF) return false;
    check_av(status, what + ": cannot read the input");
    return true;
}

}  // namespace zanfor::media::container
