// SPDX-License-Identifier: BSD-2-Clause
// The input container: opened by FFmpeg from the file's name, or read
// through the tool's InputFile when it is a pipe; its best video stream is
// the one enhanced.
#pragma once

#include <string>

#include "input_file.h"

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;

namespace zanfor::media::container {

class Demuxer {
public:
    // Throws MediaError naming the file: not a container FFmpeg reads, or
    // one without a video stream.
    explicit Demuxer(InputFile& file);
    ~Demuxer();
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    AVFormatContext* context() const { return context_; }
    AVStream* video() const;
    int video_index() const { return video_index_; }
    const std::string& name() const { return name_; }
    InputFile& file() const { return file_; }

    // The next packet of any stream; false at the end of the input. Throws
    // MediaError for a read error, with what (naming the frame) first.
    bool read(AVPacket* packet, const std::string& what);

private:
    InputFile& file_;
    std::string name_;
    AVFormatContext* context_ = nullptr;
    AVIOContext* pipe_ = nullptr;  // our reader over a pipe; null for a named file
    int video_index_ = -1;
};

}  // namespace zanfor::media::container
