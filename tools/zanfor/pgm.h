// SPDX-License-Identifier: BSD-2-Clause
// Binary greyscale PGM (P5) pictures with 8-bit samples: one frame whose
// samples are the luma plane.
#pragma once

#include <memory>

#include "frame.h"
#include "input_file.h"

namespace zanfor::cli {

class PgmInput final : public FrameInput {
public:
    explicit PgmInput(InputFile& file);

    bool read(Frame& frame) override;
    std::optional<uint64_t> frame_count() const override { return 1; }
    FrameGeometry geometry() const override { return geometry_; }
    std::unique_ptr<FrameOutput> make_output(OutputFile& file) const override;
    const char* format_name() const override { return "PGM"; }

private:
    InputFile& file_;
    FrameGeometry geometry_{0, 0, ChromaLayout::kMono};
    bool done_ = false;
};

class PgmOutput final : public FrameOutput {
public:
    explicit PgmOutput(OutputFile& file) : file_(file) {}
    void write(Frame& frame) override;
    void finish() override;

private:
    OutputFile& file_;
};

}  // namespace zanfor::cli
