// SPDX-License-Identifier: BSD-2-Clause
// What the reading and the writing side of one container run share: the
// demuxer and decoder (reader thread), and what the reader hands to the
// writer thread: each decoded picture, by frame number, until its enhanced
// frame is written (its chroma, timestamps and tags go to the encoder),
// and the packets of the copied streams, in input order.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "demuxer.h"
#include "video_decoder.h"
#include "zanfor_container.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace zanfor::media::container {

struct Session {
    Session(InputFile& file, OutputRequest wanted)
        : demuxer(file), decoder(demuxer.video(), demuxer.name()), request(std::move(wanted)) {}
    ~Session() {
        for (auto& [number, picture] : pictures) av_frame_free(&picture);
        for (AVPacket* packet : packets) av_packet_free(&packet);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void keep_picture(uint64_t number, AVFrame* picture) {
        const std::lock_guard lock(mutex);
        pictures[number] = picture;
    }
    // Null when the frame was never decoded here.
    AVFrame* take_picture(uint64_t number) {
        const std::lock_guard lock(mutex);
        const auto found = pictures.find(number);
        if (found == pictures.end()) return nullptr;
        AVFrame* picture = found->second;
        pictures.erase(found);
        return picture;
    }
    void queue_packet(AVPacket* packet) {
        const std::lock_guard lock(mutex);
        packets.push_back(packet);
    }
    std::deque<AVPacket*> take_packets() {
        const std::lock_guard lock(mutex);
        return std::exchange(packets, {});
    }

    Demuxer demuxer;
    VideoDecoder decoder;
    const OutputRequest request;
    bool has_output = false;  // set before reading starts: pictures and packets are kept for it

private:
    std::mutex mutex;
    std::unordered_map<uint64_t, AVFrame*> pictures;
    std::deque<AVPacket*> packets;
};

}  // namespace zanfor::media::container
