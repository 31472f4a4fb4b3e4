// SPDX-License-Identifier: BSD-2-Clause
#include "raw_yuv.h"

#include <array>
#include <string_view>

#include "output_file.h"
#include "media_error.h"

namespace zanfor::media {

namespace {

// ffmpeg's names of the raw layouts whose first plane is 8-bit luma at full
// resolution; the semi-planar ones (one interleaved chroma plane) take as
// many bytes as their planar twins.
struct RawFormat {
    std::string_view name;
    ChromaLayout chroma;
};
constexpr std::array<RawFormat, 12> kRawFormats{{
    {"yuv420p", ChromaLayout::k420},
    {"yuvj420p", ChromaLayout::k420},
    {"nv12", ChromaLayout::k420},
    {"nv21", ChromaLayout::k420},
    {"yuv422p", ChromaLayout::k422},
    {"yuvj422p", ChromaLayout::k422},
    {"yuv411p", ChromaLayout::k411},
    {"yuv444p", ChromaLayout::k444},
    {"yuvj444p", ChromaLayout::k444},
    {"yuva444p", ChromaLayout::k444Alpha},
    {"gray", ChromaLayout::kMono},
    {"gray8", ChromaLayout::kMono},
}};

}  // namespace

std::optional<ChromaLayout> parse_raw_format(const std::string& name) {
    for (const RawFormat& format : kRawFormats)
        if (format.name == name) return format.chroma;
    return std::nullopt;
}

std::string raw_format_names() {
    std::string names;
    for (const RawFormat& format : kRawFormats) {
        if (!names.empty()) names += ", ";
        names += format.name;
    }
    return names;
}

RawYuvInput::RawYuvInput(InputFile& file, FrameGeometry geometry) : file_(file), geometry_(geometry) {
    check_geometry(geometry_, file_.name());
    if (file_.peek(1).empty()) throw MediaError(file_.name() + ": the input is empty");
    if (file_.positional()) file_.set_read_ahead(4096);
}

bool RawYuvInput::read(Frame& frame) {
    const std::size_t size = geometry_.frame_bytes();
    const std::size_t got = file_.read_planes(frame, 0, geometry_.luma_bytes(), size - geometry_.luma_bytes());
    if (got == 0) return false;
    if (got < size) {
        throw MediaError(file_.name() + ": frame " + std::to_string(next_number_) + ": truncated frame: " +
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

void RawYuvOutput::write(Frame& frame) { file_.write(frame); }

void RawYuvOutput::finish() { file_.commit(); }

}  // namespace zanfor::media
