// SPDX-License-Identifier: BSD-2-Clause
// PNG pictures as one frame, 8- or 16-bit, full range: grey samples are the
// luma plane itself; RGB is enhanced through its BT.601 luma; alpha passes
// through.
#pragma once

#include <memory>

#include "frame.h"
#include "input_file.h"

namespace zanfor::media {

class PngInput final : public FrameInput {
public:
    explicit PngInput(InputFile& file);

    bool read(Frame& frame) override;
    std::optional<uint64_t> frame_count() const override { return 1; }
    FrameGeometry geometry() const override { return {width_, height_, ChromaLayout::kMono, bits_}; }
    std::unique_ptr<FrameOutput> make_output(OutputFile& file) const override;
    const char* format_name() const override { return "PNG"; }

private:
    InputFile& file_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t channels_ = 0;
    uint32_t bits_ = 8;
    std::vector<uint8_t> pixels_;
    bool done_ = false;
};

class PngOutput final : public FrameOutput {
public:
    PngOutput(OutputFile& file, uint32_t channels, uint32_t bits) : file_(file), channels_(channels), bits_(bits) {}
    void write(Frame& frame) override;
    void finish() override;

private:
    OutputFile& file_;
    uint32_t channels_;
    uint32_t bits_;
};

}  // namespace zanfor::media
