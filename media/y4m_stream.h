// SPDX-License-Identifier: BSD-2-Clause
// Y4M video in and out. Only the luma plane of a frame is ever changed; the
// stream header, the FRAME lines and the chroma planes are written back
// byte for byte as they were read.
#pragma once

#include <memory>
#include <string>

#include "frame.h"
#include "input_file.h"
#include "y4m_header.h"

namespace zanfor::media {

class Y4mInput final : public FrameInput {
public:
    explicit Y4mInput(InputFile& file);

    bool read(Frame& frame) override;
    std::optional<uint64_t> frame_count() const override;
    FrameGeometry geometry() const override { return header_.geometry; }
    std::unique_ptr<FrameOutput> make_output(OutputFile& file) const override;
    const char* format_name() const override { return "Y4M"; }
    const Y4mHeader& header() const { return header_; }

private:
    InputFile& file_;
    Y4mHeader header_;
    std::string frame_line_;
    uint64_t next_number_ = 0;
    std::size_t first_frame_line_bytes_ = 0;
    bool streams_joined_ = false;  // a stream header came after a frame: no count from the size
};

class Y4mOutput final : public FrameOutput {
public:
    Y4mOutput(OutputFile& file, std::string header_line) : file_(file), header_line_(std::move(header_line)) {}
    void write(Frame& frame) override;
    void finish() override;

private:
    void write_header_once();

    OutputFile& file_;
    std::string header_line_;
    bool header_written_ = false;
};

}  // namespace zanfor::media
