// SPDX-License-Identifier: BSD-2-Clause
// Raw video: frames of Y, then the chroma planes (and alpha) as the layout
// has them, back to back, of a size and layout given on the command line.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "frame.h"
#include "input_file.h"

namespace zanfor::media {

// What an ffmpeg pixel format name ("yuv420p", "nv12", "p010le", "gray16le"
// and so on) says of a frame.
struct RawFormat {
    ChromaLayout chroma;
    uint32_t bits;
    bool high_aligned;
    SampleRange range;  // the yuvj formats are full range; the others do not say
};
// nullopt for a name that is not one of them.
std::optional<RawFormat> parse_raw_format(const std::string& name);
// Every accepted name, for messages and help.
std::string raw_format_names();

class RawYuvInput final : public FrameInput {
public:
    RawYuvInput(InputFile& file, FrameGeometry geometry, SampleRange range);

    bool read(Frame& frame) override;
    std::optional<uint64_t> frame_count() const override;
    FrameGeometry geometry() const override { return geometry_; }
    std::unique_ptr<FrameOutput> make_output(OutputFile& file) const override;
    const char* format_name() const override { return "raw YUV"; }

private:
    InputFile& file_;
    FrameGeometry geometry_;
    SampleRange range_;
    uint64_t next_number_ = 0;
};

class RawYuvOutput final : public FrameOutput {
public:
    explicit RawYuvOutput(OutputFile& file) : file_(file) {}
    void write(Frame& frame) override;
    void finish() override;

private:
    OutputFile& file_;
};

}  // namespace zanfor::media
