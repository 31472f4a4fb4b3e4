// SPDX-License-Identifier: BSD-2-Clause
#include "container_output.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
}

#include <cstring>

#include "media_error.h"

namespace zanfor::media::container {
namespace {

// The muxer asked for, or for an output named without an extension the
// input's own: by the input file's extension, else by the demuxer's name.
const AVOutputFormat* muxer_for(const std::string& name, const Demuxer& input, const std::string& output) {
    const AVOutputFormat* format = nullptr;
    if (!name.empty()) {
        format = av_guess_format(name.c_str(), nullptr, nullptr);
    } else {
        format = av_guess_format(nullptr, input.name().c_str(), nullptr);
        if (format == nullptr) {
            // A demuxer's name can be a list, such as "mov,mp4,m4a,3gp,3g2,mj2", while
            // av_guess_format() looks up a single short name; the part before the first comma,
            // here "mov", is used.
            const std::string demuxer = input.context()->iformat->name;
            format = av_guess_format(demuxer.substr(0, demuxer.find(',')).c_str(), nullptr, nullptr);
        }
    }
    if (format == nullptr)
        throw MediaError(output + ": this FFmpeg cannot write " + (name.empty() ? "the input's container" : name) +
                         "; name a container with -f");
    return format;
}

}  // namespace

// The initializers read session_ and file_, not the moved-from parameter, so both members must
// stay declared before muxer_. The encoder is chosen in the body because the choice needs the
// muxer's format.
ContainerOutput::ContainerOutput(std::shared_ptr<Session> session, OutputFile& file)
    : session_(std::move(session)),
      file_(file),
      muxer_(file, muxer_for(session_->request.muxer, session_->demuxer, file.name()), session_->demuxer.context(),
             session_->demuxer.video_index()) {
    codec_ = chosen_encoder(session_->request.encoder, session_->demuxer.video(), muxer_.format(), file_.name());
    packet_ = av_packet_alloc();
    if (packet_ == nullptr) throw MediaError(file_.name() + ": out of memory");
}

ContainerOutput::~ContainerOutput() {
    av_packet_free(&packet_);
    // Buffers still referenced elsewhere, for example by the encoder, stay valid: the pool is
    // freed only when the last of them comes back.
    av_buffer_pool_uninit(&luma_pool_);
}

// Takes over the whole queue at once, so the reader can go on adding packets while these are
// written. After the first failure the rest are only freed, and the error is thrown once none is
// left to leak.
void ContainerOutput::write_copied_packets(const std::string& what) {
    std::deque<AVPacket*> packets = session_->take_packets();
    std::string failure;
    for (AVPacket*& packet : packets) {
        if (failure.empty()) {
            try {
                muxer_.write_copied(packet, what);
            } catch (const std::exception& error) {
                failure = error.what();
            }
        }
        av_packet_free(&packet);
    }
    if (!failure.empty()) throw MediaError(failure);
}

void ContainerOutput::write_encoded_packets(const std::string& what) {
    while (encoder_->receive(packet_, what)) {
        // The packet's timestamps count in the encoder's time base, so that goes along with it.
        muxer_.write_video(packet_, encoder_->context()->time_base, what);
        av_packet_unref(packet_);
    }
}

// The enhanced luma in a buffer of its own, added to the picture's
// buffers: the decoder may still read the one it decoded into.
void ContainerOutput::put_luma(const Frame& frame, AVFrame* picture) {
    const std::size_t row = frame.bytes.size() / frame.height;
    if (luma_pool_ == nullptr) {
        // Rounds the row up to a multiple of 64: 854 bytes become 917 / 64 = 14 blocks, or 896,
        // while 1920 stays 1920. The pool is sized once, from the first frame, so later frames
        // must have the same size.
        luma_stride_ = static_cast<int>((row + 63) / 64 * 64);
        luma_pool_ = av_buffer_pool_init(static_cast<std::size_t>(luma_stride_) * frame.height, av_buffer_allocz);
        if (luma_pool_ == nullptr) throw MediaError(file_.name() + ": out of memory");
    }
    AVBufferRef* luma = av_buffer_pool_get(luma_pool_);
    int slot = 0;
    while (slot < AV_NUM_DATA_POINTERS && picture->buf[slot] != nullptr) ++slot;
    if (luma == nullptr || slot == AV_NUM_DATA_POINTERS) {
        av_buffer_unref(&luma);
        throw MediaError(file_.name() + ": frame " + std::to_string(frame.number) + ": out of memory");
    }
    for (uint32_t y = 0; y < frame.height; ++y)
        std::memcpy(luma->data + std::size_t{y} * static_cast<std::size_t>(luma_stride_), frame.bytes.data() + y * row, row);
    // The picture now owns the buffer, and freeing the picture returns it to the pool. The
    // decoder's own buffers stay referenced, because the chroma planes still point into them and
    // may share one buffer with the old luma.
    picture->buf[slot] = luma;
    picture->data[0] = luma->data;
    picture->linesize[0] = luma_stride_;
}

void ContainerOutput::write(Frame& frame) {
    const std::string what = file_.name() + ": frame " + std::to_string(frame.number);
    // Ownership passes to this method, so every path from here on has to free the picture.
    AVFrame* picture = session_->take_picture(frame.number);
    if (picture == nullptr) throw MediaError(what + ": no decoded picture for the frame");
    try {
        // Opened with the first picture, whose properties it needs. The muxer is started right
        // after it, before any copied packet or encoded frame is written.
        if (!encoder_) {
            encoder_ = std::make_unique<VideoEncoder>(codec_, session_->request.encoder, session_->demuxer.video(),
                                                      picture, muxer_.format(), file_.name());
            muxer_.start(encoder_->context());
        }
        write_copied_packets(what);
        put_luma(frame, picture);
        // The input's timestamps, kept; the encoder needs them to rise.
        int64_t pts = picture->best_effort_timestamp;
        // A missing timestamp follows the last one by 1, and one that does not rise is raised to
        // that: 0, 40, 40, none become 0, 40, 41, 42.
        if (pts == AV_NOPTS_VALUE) pts = any_pts_ ? last_pts_ + 1 : 0;
        if (any_pts_ && pts <= last_pts_) pts = last_pts_ + 1;
        last_pts_ = pts;
        any_pts_ = true;
        picture->pts = pts;
        // Drops the type the picture had in the input; an encoder would otherwise take it as a
        // request for that frame type.
        picture->pict_type = AV_PICTURE_TYPE_NONE;
        // A full-range format's twin of the same layout, where the encoder takes only that.
        if (picture->format != encoder_->context()->pix_fmt) {
            picture->format = encoder_->context()->pix_fmt;
            picture->color_range = AVCOL_RANGE_JPEG;
        }
        encoder_->send(picture, what);
        // Sets the pointer to null as well, so if writing the packets throws, the handler's second
        // free does nothing.
        av_frame_free(&picture);
        write_encoded_packets(what);
    } catch (...) {
        av_frame_free(&picture);
        throw;
    }
}

void ContainerOutput::finish() {
    const std::string what = file_.name() + ": at the end";
    // The encoder is opened by the first write(), so none here means that no frame arrived.
    if (!encoder_) throw MediaError(session_->demuxer.name() + ": the video stream has no frame that could be decoded");
    write_copied_packets(what);
    // The null frame makes the encoder give up the frames it still holds. Their packets must be
    // written before the muxer is finished.
    encoder_->send(nullptr, what);
    write_encoded_packets(what);
    muxer_.finish(what);
}

void ContainerOutput::end_after_failure() noexcept {
    // Without an encoder the muxer was never started, so there is nothing to complete.
    if (file_.discarded_on_failure() || !encoder_) return;
    try {
        // The encoder's frames and the packets read so far, then the trailer.
        finish();
    } catch (...) {
        // The failure already being reported is the one that matters.
    }
}

}  // namespace zanfor::media::container
