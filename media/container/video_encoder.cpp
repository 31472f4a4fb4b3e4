// SPDX-License-Identifier: BSD-2-Clause
#include "video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <array>

#include "av_failure.h"
#include "encoder_table.h"
#include "media_error.h"
#include "muxer.h"

namespace zanfor::media::container {
namespace {

// Picks a video encoder that the container can hold, opens it to match the first decoded frame,
// and passes frames in and packets out. chosen_encoder() settles the codec; the constructor then
// checks the pixel format and the request against the encoder table, fills the context, and opens
// it with the table's defaults overlaid by the caller's options. Afterwards send() and receive()
// work as a pair, with a null frame to drain. An encoder that publishes no pixel format list is
// taken to accept any format, and opening it decides.
bool takes_pixel_format(const AVCodec* codec, int format) {
    if (codec->pix_fmts == nullptr) return true;
    for (const AVPixelFormat* each = codec->pix_fmts; *each != AV_PIX_FMT_NONE; ++each)
        if (*each == format) return true;
    return false;
}

// Gives an empty string for an encoder without a list.
std::string pixel_formats_of(const AVCodec* codec) {
    std::string list;
    for (const AVPixelFormat* each = codec->pix_fmts; each && *each != AV_PIX_FMT_NONE; ++each)
        list += (list.empty() ? "" : ", ") + std::string(av_get_pix_fmt_name(*each));
    return list;
}

// Options that set the rate control themselves, in place of the default
// constant-quality level (x264's qp=0 is lossless only without a crf).
constexpr std::array<const char*, 6> kRateOptions{"crf", "qp", "b", "lossless", "q", "global_quality"};

// Compares whole names, so an option pair of qp and 0 counts, while a longer name that merely
// starts with one of these does not.
bool sets_rate(const EncoderRequest& request) {
    for (const auto& option : request.options)
        for (const char* name : kRateOptions)
            if (option.first == name) return true;
    return false;
}

// The full-range ("J") formats and their twins of the same layout, which
// take the range as a tag instead: what an encoder without the first gets.
struct Twin {
    AVPixelFormat full_range, same_layout;
};
constexpr std::array<Twin, 5> kTwins{{
    {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P},
    {AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV422P},
    {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P},
    {AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUV440P},
    {AV_PIX_FMT_YUVJ411P, AV_PIX_FMT_YUV411P},
}};

// The frame's format if the encoder takes it, else its twin if it takes
// that; AV_PIX_FMT_NONE otherwise.
AVPixelFormat encoded_format(const AVCodec* codec, int format) {
    // The exact format wins. A yuvj420p frame for an encoder that lists just yuv420p gets yuv420p;
    // the samples are laid out alike, and the constructor marks the range as full.
    if (takes_pixel_format(codec, format)) return static_cast<AVPixelFormat>(format);
    for (const Twin& twin : kTwins)
        if (twin.full_range == format && takes_pixel_format(codec, twin.same_layout)) return twin.same_layout;
    return AV_PIX_FMT_NONE;
}

}  // namespace

const AVCodec* chosen_encoder(const EncoderRequest& request, const AVStream* input, const AVOutputFormat* muxer,
                              const std::string& output) {
    if (!request.codec) {
        // The default comes from tables already filtered by container, so it needs no container
        // check here, unlike a named encoder.
        const AVCodec* codec = default_encoder(input->codecpar->codec_id, muxer);
        if (codec == nullptr)
            throw MediaError(output + ": this FFmpeg has no encoder for video that " + muxer->long_name +
                             " can hold; name one with --codec");
        return codec;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name(request.codec->c_str());
    // The lookup by name also finds audio and subtitle encoders, hence the type check.
    if (codec == nullptr || codec->type != AVMEDIA_TYPE_VIDEO)
        throw MediaError("--codec " + *request.codec + ": this FFmpeg has no such video encoder (ffmpeg -encoders lists them)");
    if (!container_takes(muxer, codec->id))
        throw MediaError(output + ": " + muxer->long_name + " cannot hold " + codec->name + " video");
    return codec;
}

VideoEncoder::VideoEncoder(const AVCodec* codec, const EncoderRequest& request, const AVStream* input,
                           const AVFrame* first, const AVOutputFormat* muxer, const std::string& output) {
    const std::string encoder = codec->name;
    // These checks run before the context is allocated, so throwing from them leaves nothing to
    // free.
    const AVPixelFormat format = encoded_format(codec, first->format);
    if (format == AV_PIX_FMT_NONE) {
        throw MediaError(output + ": " + encoder + " cannot encode " +
                         av_get_pix_fmt_name(static_cast<AVPixelFormat>(first->format)) +
                         " video, which is kept as it is; choose an encoder with --codec (" + encoder + " takes " +
                         pixel_formats_of(codec) + ")");
    }
    const EncoderStyle* style = encoder_style(encoder);
    // Also ensures that style is not null further down whenever crf or preset was requested.
    if (request.crf && (style == nullptr || style->quality_option == nullptr))
        throw MediaError("--crf: " + encoder + " has no constant-quality level the tool knows; use --encoder-option");
    if (request.preset && (style == nullptr || style->preset_option == nullptr))
        throw MediaError("--preset: " + encoder + " has no speed preset the tool knows; use --encoder-option");

    context_ = avcodec_alloc_context3(codec);
    if (context_ == nullptr) throw MediaError(output + ": out of memory");
    context_->width = first->width;
    context_->height = first->height;
    context_->pix_fmt = format;
    context_->sample_aspect_ratio = first->sample_aspect_ratio;
    // Frame timestamps are read in this unit, and write_video() must be given the same one for the
    // packets.
    context_->time_base = input->time_base;
    // An average rate of 0 means it is unknown, so the stream's base rate is used.
    context_->framerate = input->avg_frame_rate.num > 0 ? input->avg_frame_rate : input->r_frame_rate;
    context_->color_primaries = first->color_primaries;
    context_->color_trc = first->color_trc;
    context_->colorspace = first->colorspace;
    // The formats differ just when a twin replaced a full-range format; the range that was part of
    // the format must then be given as a tag, or players would read the samples as limited range.
    context_->color_range = format != first->format ? AVCOL_RANGE_JPEG : first->color_range;
    context_->chroma_sample_location = first->chroma_location;
    context_->field_order = input->codecpar->field_order;
    context_->thread_count = 0;
    // Without B-frames, packets leave the encoder in presentation order, which is all such a
    // container can express.
    if (!container_keeps_reordered_frames(muxer)) context_->max_b_frames = 0;
    // Puts the codec's headers in extradata, from where Muxer::start() passes them on, and not in
    // the packets. It must be set before opening.
    if (muxer->flags & AVFMT_GLOBALHEADER) context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    // With no request libx264 gets crf 18. A qp among the options suppresses that default, but an
    // explicit crf of 23 is set even then.
    if (style && style->quality_option && (request.crf || !sets_rate(request)))
        av_dict_set_int(&options, style->quality_option, request.crf ? *request.crf : style->default_quality, 0);
    // libvpx-vp9 would otherwise treat the context's nonzero default bit rate as a cap on quality.
    // A b option still takes effect, as options are applied on opening.
    if (style && style->bitrate_zero) context_->bit_rate = 0;
    // Null leaves the encoder's own default in force. A non-null preset implies a style, through
    // the check above or through the table.
    const char* preset = request.preset ? request.preset->c_str() : (style ? style->default_preset : nullptr);
    if (preset) av_dict_set(&options, style->preset_option, preset, 0);
    if (style && style->quiet_option) av_dict_set(&options, style->quiet_option, style->quiet_value, 0);
    // Set last, so a caller's value replaces a table default under the same key; a given
    // x265-params drops the log-level setting.
    for (const auto& [key, value] : request.options) av_dict_set(&options, key.c_str(), value.c_str(), 0);

    // Opening removes the options it recognises, so what is left is unknown to the encoder. The
    // first such key is copied before the dictionary that owns it is freed.
    const int status = avcodec_open2(context_, codec, &options);
    const AVDictionaryEntry* unknown = av_dict_get(options, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    const std::string unknown_key = unknown ? unknown->key : "";
    av_dict_free(&options);
    // A failure to open is reported ahead of a leftover option. Both paths free the context
    // themselves, as the destructor will not run.
    if (status < 0) {
        const std::string cause = av_failure(status);
        avcodec_free_context(&context_);
        throw MediaError(output + ": cannot open the encoder " + encoder + ": " + cause);
    }
    if (!unknown_key.empty()) {
        avcodec_free_context(&context_);
        throw MediaError("--encoder-option " + unknown_key + ": " + encoder + " has no such option");
    }
}

VideoEncoder::~VideoEncoder() { avcodec_free_context(&context_); }

void VideoEncoder::send(const AVFrame* frame, const std::string& what) {
    // The encoder refuses a frame while its output is full, so receive() has to be called until it
    // returns false between sends.
    check_av(avcodec_send_frame(context_, frame), what + ": the encoder " + context_->codec->name + " failed");
}

bool VideoEncoder::receive(AVPacket* packet, const std::string& what) {
    const int status = avcodec_receive_packet(context_, packet);
    // Needing more frames and having finished both give false; the caller tells them apart by
    // whether it has sent the null frame.
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return false;
    check_av(status, what + ": the encoder " + context_->codec->name + " failed");
    return true;
}

}  // namespace zanfor::media::container
