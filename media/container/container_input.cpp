// SPDX-License-Identifier: BSD-2-Clause
#include "container_input.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

#include "av_failure.h"
#include "container_output.h"
#include "media_error.h"
#include "printable_text.h"

namespace zanfor::media::container {

// Turns an input's packets into luma frames. read() loops: it takes a decoded picture if there is
// one, else feeds the decoder another packet, and at the end of the input flushes it until it
// reports its own end. deliver() copies the first plane into the Frame, after luma_layout() has
// confirmed on the first picture that the luma lies there alone. With an output attached, pictures
// and the other streams' packets move into the shared Session for the writer; without one they are
// released. make_output() therefore has to come before the first read().
std::optional<LumaLayout> luma_layout(int pixel_format, std::string& why) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixel_format));
    if (descriptor == nullptr) {
        why = "an unknown pixel format";
        return std::nullopt;
    }
    const std::string name = descriptor->name;
    constexpr uint64_t kNoLumaPlane = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                                      AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BAYER |
                                      AV_PIX_FMT_FLAG_BE;
    const AVComponentDescriptor& luma = descriptor->comp[0];
    // The step between samples must equal the sample size, which rules out interleaved luma:
    // yuyv422 has 8 bits (1 byte) but a step of 2, so it is refused. yuv420p10 has 10 bits, 2
    // bytes and a step of 2, and passes. p010 passes too, and its shift of 6 marks the samples as
    // aligned to the high bits.
    const uint32_t bytes = luma.depth > 8 ? 2 : 1;
    if ((descriptor->flags & kNoLumaPlane) || descriptor->nb_components < 1 || luma.plane != 0 || luma.offset != 0 ||
        static_cast<uint32_t>(luma.step) != bytes || luma.depth > 16) {
        why = name + " video, whose luma is not a plane of its own (convert it, for example with ffmpeg -pix_fmt yuv420p)";
        return std::nullopt;
    }
    return LumaLayout{static_cast<uint32_t>(luma.depth), bytes, luma.shift > 0};
}

ContainerInput::ContainerInput(std::shared_ptr<Session> session) : session_(std::move(session)) {
    packet_ = av_packet_alloc();
    decoded_ = av_frame_alloc();
    // The destructor does not run when a constructor throws, so whichever of the two was allocated
    // is freed here; both free functions accept a null pointer.
    if (packet_ == nullptr || decoded_ == nullptr) {
        av_packet_free(&packet_);
        av_frame_free(&decoded_);
        throw MediaError(session_->demuxer.name() + ": out of memory");
    }
}

ContainerInput::~ContainerInput() {
    av_packet_free(&packet_);
    av_frame_free(&decoded_);
}

std::string ContainerInput::at_frame() const {
    return session_->demuxer.name() + ": frame " + std::to_string(next_number_);
}

bool ContainerInput::read(Frame& frame) {
    Session& session = *session_;
    const int video = session.demuxer.video_index();
    for (;;) {
        // Pictures are taken before anything more is sent, so at most one packet goes in between
        // two attempts to receive. A packet may yield no picture yet, or several.
        if (session.decoder.receive(decoded_, at_frame())) {
            deliver(decoded_, frame);
            return true;
        }
        if (session.decoder.ended()) {
            if (!early_end_.empty()) throw MediaError(early_end_);
            return false;
        }
        // The decoder has neither a picture nor reached its end, and there is nothing left to
        // read: the null packet, FFmpeg's sign for the end of a stream, is sent instead of reading
        // past the end.
        if (input_ended_) {
            session.decoder.send(nullptr, at_frame());
            continue;
        }
        if (!read_packet()) {
            // The frames before the end are finished first, as for Y4M.
            if (const std::string early = take_input_error(); !early.empty()) {
                // Counts packets read, not pictures delivered, since the decoder may still hold
                // some: after 24 video packets this says frame 24 even if only 20 pictures have
                // come out. The message is kept until the decoder has ended.
                early_end_ = session.demuxer.name() + ": frame " + std::to_string(video_packets_) +
                             ": the input ends early: " + early;
            }
            input_ended_ = true;
            session.decoder.send(nullptr, at_frame());
            continue;
        }
        if (packet_->stream_index == video) {
            session.decoder.send(packet_, at_frame());
            ++video_packets_;
            // The position is negative when the demuxer does not know it, and the previous value
            // then stays. A packet at 1000 of 500 bytes gives 1500, where read_packet() looks for
            // a second stream header.
            if (packet_->pos >= 0) after_video_packet_ = static_cast<uint64_t>(packet_->pos + packet_->size);
            av_packet_unref(packet_);
        } else if (session.has_output) {
            AVPacket* copy = av_packet_alloc();
            if (copy == nullptr) throw MediaError(at_frame() + ": out of memory");
            // Moving the reference leaves packet_ blank for the next read. From here the session
            // owns the copy and frees it if the writer never takes it.
            av_packet_move_ref(copy, packet_);
            session.queue_packet(copy);
        } else {
            av_packet_unref(packet_);
        }
    }
}

// Y4M streams joined with cat fail FFmpeg's reader at the second stream
// header: named as what it is, in a file where it can be looked at.
bool ContainerInput::read_packet() {
    try {
        return session_->demuxer.read(packet_, at_frame());
    } catch (const MediaError&) {
        InputFile& file = session_->demuxer.file();
        // Only a Y4M input that can be read at a given offset is examined; every other failure
        // goes on unchanged.
        if (std::strcmp(session_->demuxer.context()->iformat->name, "yuv4mpegpipe") != 0 || !file.positional()) throw;
        std::string line(256, '\0');
        line.resize(file.read_at(reinterpret_cast<uint8_t*>(line.data()), line.size(), after_video_packet_));
        if (!line.starts_with("YUV4MPEG2 ")) throw;
        // Cuts the header at its newline: "YUV4MPEG2 W640 H480" followed by a newline at index 19
        // keeps 19 characters. Without a newline, find() gives npos and min() keeps all that was
        // read.
        line.resize(std::min(line.find('\n'), line.size()));
        throw MediaError(session_->demuxer.name() + ": frame " + std::to_string(video_packets_) +
                         ": a new Y4M stream header (" + printable(line) +
                         "): joined streams cannot be written into one encoded video stream; write Y4M output");
    }
}

void ContainerInput::deliver(AVFrame* picture, Frame& frame) {
    // Still negative means no picture has been accepted. The first one fixes format and size for
    // the whole run, and the writer depends on that: its encoder and its luma buffers are set up
    // once, from the first frame.
    if (pixel_format_ < 0) {
        std::string why;
        const auto layout = luma_layout(picture->format, why);
        if (!layout) throw MediaError(session_->demuxer.name() + ": cannot enhance " + why);
        layout_ = *layout;
        pixel_format_ = picture->format;
        width_ = picture->width;
        height_ = picture->height;
        check_geometry(FrameGeometry{static_cast<uint32_t>(picture->width), static_cast<uint32_t>(picture->height),
                                     ChromaLayout::kMono},
                       session_->demuxer.name());
    } else if (picture->format != pixel_format_ || picture->width != width_ || picture->height != height_) {
        throw MediaError(at_frame() + ": the picture changes to " + std::to_string(picture->width) + "x" +
                         std::to_string(picture->height) + " " +
                         av_get_pix_fmt_name(static_cast<AVPixelFormat>(picture->format)) +
                         "; one encoded stream keeps one size and pixel format");
    }
    const auto width = static_cast<uint32_t>(picture->width);
    const auto height = static_cast<uint32_t>(picture->height);
    // Rows are packed without padding: 1920 samples of 10 bits take 2 bytes each, so 3840 bytes a
    // row. The picture's linesize may be larger through padding, or negative for a bottom-up
    // picture, hence the copy row by row with a signed offset.
    const std::size_t row = std::size_t{width} * layout_.bytes_per_sample;
    frame.bytes.resize(row * height);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(frame.bytes.data() + y * row, picture->data[0] + std::ptrdiff_t{y} * picture->linesize[0], row);
    frame.number = next_number_++;
    frame.luma_offset = 0;
    frame.width = width;
    frame.height = height;
    frame.luma_derived = false;
    // Cleared so that nothing of an earlier frame remains when the caller passes the same Frame
    // again.
    frame.deferred = {};
    frame.tail = {};
    frame.traits.bits = layout_.bits;
    frame.traits.high_aligned = layout_.high_aligned;
    frame.traits.range = picture->color_range == AVCOL_RANGE_JPEG   ? SampleRange::kFull
                         : picture->color_range == AVCOL_RANGE_MPEG ? SampleRange::kLimited
                                                                    : SampleRange::kUnknown;
    frame.traits.interlaced = picture->interlaced_frame != 0;
    frame.traits.top_field_first = picture->top_field_first != 0;
    const AVStream* stream = session_->demuxer.video();
    if (picture->best_effort_timestamp != AV_NOPTS_VALUE)
        last_time_ = static_cast<double>(picture->best_effort_timestamp) * av_q2d(stream->time_base);
    // Comes last because moving the reference empties the picture, and everything above reads from
    // it. The number stored with it is the key by which ContainerOutput::write() finds it again.
    if (session_->has_output) {
        AVFrame* kept = av_frame_alloc();
        if (kept == nullptr) throw MediaError(at_frame() + ": out of memory");
        av_frame_move_ref(kept, picture);
        session_->keep_picture(frame.number, kept);
    } else {
        av_frame_unref(picture);
    }
}

std::optional<uint64_t> ContainerInput::frame_count() const {
    const AVStream* stream = session_->demuxer.video();
    // The container's own count is preferred. Otherwise it is estimated as duration times frame
    // rate, so it may differ from the number of frames read() delivers.
    if (stream->nb_frames > 0) return static_cast<uint64_t>(stream->nb_frames);
    const AVRational rate = av_guess_frame_rate(session_->demuxer.context(), const_cast<AVStream*>(stream), nullptr);
    if (rate.num <= 0 || rate.den <= 0) return std::nullopt;
    double seconds = 0;
    // The stream's duration is in its time base, the container's in AV_TIME_BASE units
    // (microseconds). An unset duration is negative and fails both tests. 10.01 seconds at
    // 30000/1001 gives 300 frames; rounding keeps a product just below 300 from becoming 299.
    if (stream->duration > 0) {
        seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    } else if (session_->demuxer.context()->duration > 0) {
        seconds = static_cast<double>(session_->demuxer.context()->duration) / AV_TIME_BASE;
    } else {
        return std::nullopt;
    }
    return static_cast<uint64_t>(std::llround(seconds * av_q2d(rate)));
}

FrameGeometry ContainerInput::geometry() const {
    const AVCodecParameters* codec = session_->demuxer.video()->codecpar;
    // Each frame in flight holds its luma here and its decoded picture,
    // about a 4:2:0 frame more.
    return {static_cast<uint32_t>(codec->width), static_cast<uint32_t>(codec->height), ChromaLayout::k420};
}

std::unique_ptr<FrameOutput> ContainerInput::make_output(OutputFile& file) const {
    // Changes the shared session although this method is const. Pictures read before this is set
    // are not kept, and write() would then find none for their frames.
    session_->has_output = true;
    return std::make_unique<ContainerOutput>(session_, file);
}

const char* ContainerInput::format_name() const { return session_->demuxer.context()->iformat->name; }

}  // namespace zanfor::media::container
