// SPDX-License-Identifier: BSD-2-Clause
#include "raw_yuv.h"

#include "output_file.h"
#include "tool_error.h"

namespace zanfor::cli {

// Reads raw video that has no header or frame marks, so the geometry given to the constructor
// alone decides where each frame ends. read takes that many bytes at a time, frame_count divides
// the file size by the same number, and RawYuvOutput writes the bytes of each frame back as they
// are until finish commits the file.
std::optional<ChromaLayout> parse_raw_format(const std::string& name) {
    if (name == "yuv420p") return ChromaLayout::k420;
    if (name == "yuv422p") return ChromaLayout::k422;
    if (name == "yuv444p") return ChromaLayout::k444;
    if (name == "gray") return ChromaLayout::kMono;
    return std::nullopt;
}

RawYuvInput::RawYuvInput(InputFile& file, FrameGeometry geometry) : file_(file), geometry_(geometry) {
    check_geometry(geometry_, file_.name());
    if (file_.peek(1).empty()) throw ToolError(file_.name() + ": the input is empty");
    if (file_.positional()) file_.set_read_ahead(4096);
}

bool RawYuvInput::read(Frame& frame) {
    const std::size_t size = geometry_.frame_bytes();
    frame.bytes.resize(size);
    const std::size_t got = file_.read_or_defer(frame, 0, size);
    // Only an end on a frame boundary is a normal one. With 100-byte frames, 250 bytes give two
    // frames and then an error for 50 of 100, although frame_count rounds down to 2.
    if (got == 0) return false;
    if (got < size) {
        throw ToolError(file_.name() + ": frame " + std::to_string(next_number_) + ": truncated frame: " +
                        std::to_string(got) + " of " + std::to_string(size) + " bytes");
    }
    frame.number = next_number_++;
    frame.luma_offset = 0;
    frame.width = geometry_.width;
    frame.height = geometry_.height;
    frame.luma_derived = false;
    return true;
}

std::optional<uint64_t> RawYuvInput::frame_count() const {
    if (!file_.size()) return std::nullopt;
    return *file_.size() / geometry_.frame_bytes();
}

std::unique_ptr<FrameOutput> RawYuvInput::make_output(OutputFile& file) const {
    return std::make_unique<RawYuvOutput>(file);
}

void RawYuvOutput::write(Frame& frame) { file_.write(frame.bytes.data(), frame.bytes.size()); }

void RawYuvOutput::finish() { file_.commit(); }

}  // namespace zanfor::cli
