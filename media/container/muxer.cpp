// SPDX-License-Identifier: BSD-2-Clause
#include "muxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstring>

#include "av_failure.h"
#include "media_error.h"

namespace zanfor::media::container {
namespace {

// Builds an output container that mirrors an input's streams and sends its bytes to an OutputFile
// through libavformat callbacks. The constructor creates the streams and fills output_index_, the
// map from input to output stream numbers that both write methods use. start() then fills in the
// video stream from the encoder, attaches the I/O context and writes the header; packets may
// follow, and finish() writes the trailer and commits the file. Exceptions from the file are
// turned into error codes in the callbacks, their text kept in write_failure_, and check() turns
// the codes back into MediaError.
constexpr int kWriteBufferBytes = 1 << 20;

// Called from libavformat's C code, which an exception must not unwind through, so the text is
// stored and EIO returned instead.
extern "C" int write_output(void* opaque, uint8_t* buffer, int size) {
    auto* muxer = static_cast<Muxer*>(opaque);
    try {
        muxer->file().write(buffer, static_cast<std::size_t>(size));
        return size;
    } catch (const std::exception& error) {
        muxer->write_failure() = error.what();
        return AVERROR(EIO);
    }
}

extern "C" int64_t seek_output(void* opaque, int64_t offset, int whence) {
    auto* muxer = static_cast<Muxer*>(opaque);
    // A query for the total size, not a move; ENOSYS tells libavformat the size is not available.
    if (whence == AVSEEK_SIZE) return AVERROR(ENOSYS);
    try {
        // AVSEEK_FORCE is a flag bit that may be added to whence; with it masked off, the plain
        // seek origin is left.
        return static_cast<int64_t>(muxer->file().seek(offset, whence & ~AVSEEK_FORCE));
    } catch (const std::exception& error) {
        muxer->write_failure() = error.what();
        return AVERROR(EIO);
    }
}

// The codec tag of a copied stream, kept where the output container gives
// the codec the same tag or has no tag of its own for it.
uint32_t kept_tag(const AVOutputFormat* format, const AVCodecParameters* codec) {
    if (format->codec_tag == nullptr) return codec->codec_tag;
    // The output's tag table maps this tag to the same codec, so the tag means the same there.
    if (av_codec_get_id(format->codec_tag, codec->codec_tag) == codec->codec_id) return codec->codec_tag;
    unsigned int tag = 0;
    // Where the container has its own tag for the codec, 0 leaves the choice to the muxer; a
    // foreign tag could make it refuse the stream.
    return av_codec_get_tag2(format->codec_tag, codec->codec_id, &tag) ? 0 : codec->codec_tag;
}

void copy_side_data(const AVStream* from, AVStream* to) {
    for (int i = 0; i < from->nb_side_data; ++i) {
        const AVPacketSideData& side = from->side_data[i];
        // The new block belongs to the output stream, so the input's data is copied and each
        // context frees its own.
        uint8_t* copy = av_stream_new_side_data(to, side.type, side.size);
        if (copy == nullptr) throw MediaError("out of memory");
        std::memcpy(copy, side.data, side.size);
    }
}

void copy_chapters(const AVFormatContext* from, AVFormatContext* to) {
    if (from->nb_chapters == 0) return;
    to->chapters = static_cast<AVChapter**>(av_calloc(from->nb_chapters, sizeof(AVChapter*)));
    if (to->chapters == nullptr) throw MediaError("out of memory");
    for (unsigned i = 0; i < from->nb_chapters; ++i) {
        const AVChapter* chapter = from->chapters[i];
        auto* copy = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (copy == nullptr) throw MediaError("out of memory");
        // The count rises with each stored chapter, so if a later allocation throws,
        // avformat_free_context frees just the chapters made so far.
        to->chapters[to->nb_chapters++] = copy;
        copy->id = chapter->id;
        copy->time_base = chapter->time_base;
        copy->start = chapter->start;
        copy->end = chapter->end;
        av_dict_copy(&copy->metadata, chapter->metadata, 0);
    }
}

const char* type_name(const AVCodecParameters* codec) {
    const char* name = av_get_media_type_string(codec->codec_type);
    return name ? name : "data";
}

}  // namespace

bool container_takes(const AVOutputFormat* muxer, int codec_id) {
    // The query gives 1 for yes, 0 for no and a negative code when the muxer cannot tell;
    // comparing with 0 counts that last case as yes.
    return avformat_query_codec(muxer, static_cast<AVCodecID>(codec_id), FF_COMPLIANCE_NORMAL) != 0;
}

Muxer::Muxer(OutputFile& file, const AVOutputFormat* format, const AVFormatContext* input, int video_index)
    : file_(file), input_(input), video_index_(video_index) {
    if (avformat_alloc_output_context2(&context_, format, nullptr, nullptr) < 0 || context_ == nullptr)
        throw MediaError(file_.name() + ": out of memory");
    try {
        // The index is taken before the stream is added, so nb_streams is the number the new
        // stream will get. With three inputs of which the second is discarded, output_index_
        // becomes 0, -1, 1.
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVStream* in = input->streams[i];
            // A stream the demuxer itself discards is the container's own
            // bookkeeping (MP4's chapter track), carried as what it stands for.
            output_index_.push_back(in->discard == AVDISCARD_ALL && static_cast<int>(i) != video_index
                                        ? -1
                                        : static_cast<int>(context_->nb_streams));
            if (output_index_.back() < 0) continue;
            AVStream* out = avformat_new_stream(context_, nullptr);
            if (out == nullptr) throw MediaError(file_.name() + ": out of memory");
            av_dict_copy(&out->metadata, in->metadata, 0);
            out->disposition = in->disposition;
            // A hint: the muxer may replace it when the header is written, which is why the write
            // methods read the output stream's time base for each packet.
            out->time_base = in->time_base;
            out->avg_frame_rate = in->avg_frame_rate;
            out->r_frame_rate = in->r_frame_rate;
            out->sample_aspect_ratio = in->sample_aspect_ratio;
            copy_side_data(in, out);
            if (static_cast<int>(i) == video_index) continue;  // from the encoder, in start()
            const AVCodecParameters* codec = in->codecpar;
            if (!container_takes(format, codec->codec_id)) {
                throw MediaError(file_.name() + ": " + format->long_name + " cannot hold stream " + std::to_string(i) +
                                 " of the input (" + type_name(codec) + " " + avcodec_get_name(codec->codec_id) +
                                 "), which is copied as it is; write another container");
            }
            check(avcodec_parameters_copy(out->codecpar, codec), "out of memory");
            // The parameter copy brought the input's tag along, so this has to come after it.
            out->codecpar->codec_tag = kept_tag(format, codec);
        }
        av_dict_copy(&context_->metadata, input->metadata, 0);
        copy_chapters(input, context_);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the context is freed here.
        avformat_free_context(context_);
        throw;
    }
}

Muxer::~Muxer() {
    avformat_free_context(context_);
    if (io_) {
        // The buffer is freed through io_, since libavformat may have replaced the one allocated
        // in start(), and avio_context_free does not free it. Nothing is committed here.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

const AVOutputFormat* Muxer::format() const { return context_->oformat; }

void Muxer::check(int status, const std::string& what) {
    if (status >= 0) return;
    // The file's own message comes first, as the status for such a failure is just the general EIO
    // set by the callbacks.
    if (!write_failure_.empty()) throw MediaError(what + ": " + write_failure_);
    throw MediaError(what + ": " + av_failure(status));
}

void Muxer::start(const AVCodecContext* encoder) {
    AVStream* video = context_->streams[output_index_[static_cast<std::size_t>(video_index_)]];
    // The encoder must be open by now, as opening fills in data that the header needs, such as its
    // extradata.
    check(avcodec_parameters_from_context(video->codecpar, encoder), file_.name());
    // The input's encoder is not this stream's.
    av_dict_set(&video->metadata, "encoder", nullptr, 0);
    av_dict_set(&video->metadata, "ENCODER", nullptr, 0);

    auto* buffer = static_cast<uint8_t*>(av_malloc(kWriteBufferBytes));
    // The 1 opens the context for writing, and this is handed back to the callbacks as opaque.
    // Without a seek callback libavformat treats the output as a stream.
    io_ = buffer ? avio_alloc_context(buffer, kWriteBufferBytes, 1, this, nullptr, write_output,
                                      file_.seekable() ? seek_output : nullptr)
                 : nullptr;
    if (io_ == nullptr) {
        av_free(buffer);
        throw MediaError(file_.name() + ": out of memory");
    }
    io_->seekable = file_.seekable() ? AVIO_SEEKABLE_NORMAL : 0;
    context_->pb = io_;
    AVDictionary* options = nullptr;
    // MP4 and MOV into a pipe: fragments, whose sizes are known when written.
    const std::string name = context_->oformat->name;
    if (!file_.seekable() && (name == "mp4" || name == "mov"))
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    // Needs pb set above. The muxer takes the options it knows out of the dictionary, and the rest
    // is freed whatever the status.
    const int status = avformat_write_header(context_, &options);
    av_dict_free(&options);
    check(status, file_.name() + ": cannot write the container's header");
    started_ = true;
}

void Muxer::write_copied(AVPacket* packet, const std::string& what) {
    // Kept because the input's time base is looked up by the old number after the packet has been
    // given the new one.
    const int index = packet->stream_index;
    if (output_index_[static_cast<std::size_t>(index)] < 0) return;
    packet->stream_index = output_index_[static_cast<std::size_t>(index)];
    // With an input base of 1/48000 and an output base of 1/1000, a timestamp of 96000 becomes
    // 2000.
    av_packet_rescale_ts(packet, input_->streams[index]->time_base, context_->streams[packet->stream_index]->time_base);
    // The byte position was one in the input file and means nothing in the output.
    packet->pos = -1;
    // Takes over the packet's reference and may hold it back until packets of other streams can be
    // put in order. A packet of a stream mapped to -1 never gets here and stays with the caller.
    check(av_interleaved_write_frame(context_, packet), what);
}

void Muxer::write_video(AVPacket* packet, AVRational encoder_time_base, const std::string& what) {
    packet->stream_index = output_index_[static_cast<std::size_t>(video_index_)];
    av_packet_rescale_ts(packet, encoder_time_base, context_->streams[packet->stream_index]->time_base);
    check(av_interleaved_write_frame(context_, packet), what);
}

void Muxer::finish(const std::string& what) {
    // The trailer also writes out packets still held for interleaving, so start() must have
    // succeeded and no packet may follow.
    check(av_write_trailer(context_), what);
    avio_flush(io_);
    // The flush returns no status, so a failed write shows up just in io_->error. The commit comes
    // last: a throw before it leaves the file uncommitted.
    check(io_->error, what);
    file_.commit();
}

}  // namespace zanfor::media::container
