// SPDX-License-Identifier: BSD-2-Clause
// Frames of a container's video stream for the tool's pipeline: each
// decoded picture's luma plane is copied into Frame::bytes (stride =
// width samples), with its depth, alignment, range and field order in
// Frame::traits; the picture itself stays with the session for the writer.
#pragma once

#include <memory>
#include <optional>

#include "container_session.h"
#include "frame.h"

namespace zanfor::media::container {

// Where a pixel format keeps its luma, when it keeps it as a plane of
// samples the tool can hand to the stream layer.
struct LumaLayout {
    uint32_t bits = 8;
    uint32_t bytes_per_sample = 1;
    bool high_aligned = false;
};
// Null, with why set, for a format without such a plane (RGB, packed YUV,
// palettes, big-endian words, more than 16 bits).
std::optional<LumaLayout> luma_layout(int pixel_format, std::string& why);

class ContainerInput final : public FrameInput {
public:
    explicit ContainerInput(std::shared_ptr<Session> session);
    ~ContainerInput() override;

    bool read(Frame& frame) override;
    std::optional<uint64_t> frame_count() const override;
    FrameGeometry geometry() const override;
    std::unique_ptr<FrameOutput> make_output(OutputFile& file) const override;
    const char* format_name() const override;
    std::optional<double> time_of_last_frame() const override { return last_time_; }

private:
    bool read_packet();
    void deliver(AVFrame* picture, Frame& frame);
    std::string at_frame() const;

    std::shared_ptr<Session> session_;
    AVPacket* packet_ = nullptr;
    AVFrame* decoded_ = nullptr;
    uint64_t next_number_ = 0;
    bool input_ended_ = false;
    uint64_t video_packets_ = 0;
    uint64_t after_video_packet_ = 0;  // where in the file the last video packet ended
    std::string early_end_;  // the input ended early: thrown after its last frame
    int pixel_format_ = -1;  // of the first frame; every frame must have it, and its size
    int width_ = 0;
    int height_ = 0;
    LumaLayout layout_;
    std::optional<double> last_time_;
};

}  // namespace zanfor::media::container
