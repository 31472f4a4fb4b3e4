// SPDX-License-Identifier: BSD-2-Clause
// The enhanced frames of a container run, written in input order: each
// frame's luma goes back into its decoded picture, which the encoder takes
// with its timestamps and tags; the copied streams' packets are written as
// they were read, and the muxer interleaves them.
#pragma once

#include <memory>

#include "container_session.h"
#include "frame.h"
#include "muxer.h"
#include "video_encoder.h"

struct AVBufferPool;

namespace zanfor::media::container {

class ContainerOutput final : public FrameOutput {
public:
    // Chooses the encoder (refusing one that is not built in) before any
    // frame is read.
    ContainerOutput(std::shared_ptr<Session> session, OutputFile& file);
    ~ContainerOutput() override;

    void write(Frame& frame) override;
    void finish() override;
    void end_after_failure() noexcept override;

private:
    void write_copied_packets(const std::string& what);
    void write_encoded_packets(const std::string& what);
    void put_luma(const Frame& frame, AVFrame* picture);

    std::shared_ptr<Session> session_;
    OutputFile& file_;
    Muxer muxer_;
    const AVCodec* codec_ = nullptr;
    std::unique_ptr<VideoEncoder> encoder_;  // opened on the first frame
    AVPacket* packet_ = nullptr;
    AVBufferPool* luma_pool_ = nullptr;
    int luma_stride_ = 0;
    int64_t last_pts_ = 0;
    bool any_pts_ = false;
};

}  // namespace zanfor::media::container
