// SPDX-License-Identifier: BSD-2-Clause
// Binary netpbm pictures with 8-bit samples: greyscale PGM (P5), whose
// samples are the luma plane, and RGB PPM (P6), enhanced through its BT.601
// luma as RGB PNG is. One frame each.
#pragma once

#include <memory>

#include "frame.h"
#include "input_file.h"

namespace zanfor::media {

class NetpbmInput final : public FrameInput {
public:
    explicit NetpbmInput(InputFile& file);

    bool read(Frame& frame) override;
    std::optional<uint64_t> frame_count() const override { return 1; }
    FrameGeometry geometry() const override { return geometry_; }
    std::unique_ptr<FrameOutput> make_output(OutputFile& file) const override;
    const char* format_name() const override { return channels_ == 3 ? "PPM" : "PGM"; }

private:
    InputFile& file_;
    FrameGeometry geometry_{0, 0, ChromaLayout::kMono};
    uint32_t channels_ = 1;
    bool done_ = false;
};

class NetpbmOutput final : public FrameOutput {
public:
    NetpbmOutput(OutputFile& file, uint32_t channels) : file_(file), channels_(channels) {}
    void write(Frame& frame) override;
    void finish() override;

private:
    OutputFile& file_;
    uint32_t channels_;
};

}  // namespace zanfor::media
