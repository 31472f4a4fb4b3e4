// SPDX-License-Identifier: BSD-2-Clause
// The output container, written through the tool's OutputFile (so that a
// file is complete or absent). Its streams are the input's, in the same
// order (but for those the demuxer discards itself, such as MP4's chapter
// track): the enhanced video from the encoder, every other one copied with
// its parameters, metadata, disposition and side data; the container's
// metadata and chapters are copied too.
#pragma once

#include <string>
#include <vector>

#include "output_file.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVOutputFormat;
struct AVPacket;
struct AVRational;

namespace zanfor::media::container {

// Whether muxer can hold a stream of codec_id; a muxer that does not say
// is trusted, and its header will refuse what it cannot hold.
bool container_takes(const AVOutputFormat* muxer, int codec_id);

class Muxer {
public:
    // Throws MediaError naming the output for a stream the container
    // cannot hold.
    Muxer(OutputFile& file, const AVOutputFormat* format, const AVFormatContext* input, int video_index);
    ~Muxer();
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    const AVOutputFormat* format() const;
    // The enhanced video's stream from its opened encoder, then the header.
    void start(const AVCodecContext* encoder);
    bool started() const { return started_; }
    // A packet of the input's stream packet->stream_index, timestamps in
    // that stream's time base; or of the encoder, in its time base.
    void write_copied(AVPacket* packet, const std::string& what);
    void write_video(AVPacket* packet, AVRational encoder_time_base, const std::string& what);
    // The trailer, and the file committed.
    void finish(const std::string& what);

    // For the writing callback: the output's own failure, kept for the message.
    OutputFile& file() { return file_; }
    std::string& write_failure() { return write_failure_; }

private:
    void check(int status, const std::string& what);

    OutputFile& file_;
    const AVFormatContext* input_;
    int video_index_;
    std::vector<int> output_index_;  // of each input stream; -1: not carried as a stream
    AVFormatContext* context_ = nullptr;
    AVIOContext* io_ = nullptr;
    bool started_ = false;
    std::string write_failure_;
};

}  // namespace zanfor::media::container
