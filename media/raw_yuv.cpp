// SPDX-License-Identifier: BSD-2-Clause
#include "raw_yuv.h"

#include <array>
#include <string_view>

#include "output_file.h"
#include "media_error.h"

namespace zanfor::media {

namespace {

// ffmpeg's names of the raw layouts whose first plane is luma at full
// resolution; the semi-planar ones (one interleaved chroma plane) take as
// many bytes as their planar twins. Deeper samples are little-endian words.
struct NamedFormat {
    std::string_view name;
    RawFormat format;
};
constexpr SampleRange kUnsaid = SampleRange::kUnknown, kFull = SampleRange::kFull;
// The size must match the number of entries. A larger one would add entries with an empty name,
// and parse_raw_format would then accept an empty string.
constexpr std::array<NamedFormat, 30> kRawFormats{{
    {"yuv420p", {ChromaLayout::k420, 8, false, kUnsaid}},
    {"yuvj420p", {ChromaLayout::k420, 8, false, kFull}},
    {"nv12", {ChromaLayout::k420, 8, false, kUnsaid}},
    {"nv21", {ChromaLayout::k420, 8, false, kUnsaid}},
    {"yuv422p", {ChromaLayout::k422, 8, false, kUnsaid}},
    {"yuvj422p", {ChromaLayout::k422, 8, false, kFull}},
    {"yuv411p", {ChromaLayout::k411, 8, false, kUnsaid}},
    {"yuv444p", {ChromaLayout::k444, 8, false, kUnsaid}},
    {"yuvj444p", {ChromaLayout::k444, 8, false, kFull}},
    {"yuva444p", {ChromaLayout::k444Alpha, 8, false, kUnsaid}},
    {"gray", {ChromaLayout::kMono, 8, false, kUnsaid}},
    {"gray8", {ChromaLayout::kMono, 8, false, kUnsaid}},
    {"yuv420p10le", {ChromaLayout::k420, 10, false, kUnsaid}},
    {"yuv420p12le", {ChromaLayout::k420, 12, false, kUnsaid}},
    {"yuv420p16le", {ChromaLayout::k420, 16, false, kUnsaid}},
    {"p010le", {ChromaLayout::k420, 10, true, kUnsaid}},
    {"p012le", {ChromaLayout::k420, 12, true, kUnsaid}},
    {"p016le", {ChromaLayout::k420, 16, true, kUnsaid}},
    {"yuv422p10le", {ChromaLayout::k422, 10, false, kUnsaid}},
    {"yuv422p12le", {ChromaLayout::k422, 12, false, kUnsaid}},
    {"yuv422p16le", {ChromaLayout::k422, 16, false, kUnsaid}},
    {"p210le", {ChromaLayout::k422, 10, true, kUnsaid}},
    {"yuv444p10le", {ChromaLayout::k444, 10, false, kUnsaid}},
    {"yuv444p12le", {ChromaLayout::k444, 12, false, kUnsaid}},
    {"yuv444p16le", {ChromaLayout::k444, 16, false, kUnsaid}},
    {"p410le", {ChromaLayout::k444, 10, true, kUnsaid}},
    {"gray10le", {ChromaLayout::kMono, 10, false, kUnsaid}},
    {"gray12le", {ChromaLayout::kMono, 12, false, kUnsaid}},
    {"gray14le", {ChromaLayout::kMono, 14, false, kUnsaid}},
    {"gray16le", {ChromaLayout::kMono, 16, false, kUnsaid}},
}};

}  // namespace

// The match is exact and case-sensitive, so "YUV420P" gives nullopt.
std::optional<RawFormat> parse_raw_format(const std::string& name) {
    for (const NamedFormat& entry : kRawFormats)
        if (entry.name == name) return entry.format;
    return std::nullopt;
}

std::string raw_format_names() {
    std::string names;
    for (const NamedFormat& entry : kRawFormats) {
        if (!names.empty()) names += ", ";
        names += entry.name;
    }
    return names;
}

RawYuvInput::RawYuvInput(InputFile& file, FrameGeometry geometry, SampleRange range)
    : file_(file), geometry_(geometry), range_(range) {
    check_geometry(geometry_, file_.name());
    // Without this an empty input would look to read() like a normal end, and give no frames and
    // no error.
    if (file_.peek(1).empty()) throw MediaError(file_.name() + ": the input is empty");
    if (file_.positional()) file_.set_read_ahead(4096);
}

bool RawYuvInput::read(Frame& frame) {
    const std::size_t size = geometry_.frame_bytes();
    // The frame is asked for in two pieces, the luma and then all the rest (chroma and alpha). An
    // 8-bit yuv420p frame of 176x144 is 25344 + 12672 = 38016 bytes.
    const std::size_t got = file_.read_planes(frame, 0, geometry_.luma_bytes(), size - geometry_.luma_bytes());
    // Nothing at all means the input ended between two frames; from 1 to size - 1 bytes means that
    // it ended inside one.
    if (got == 0) return false;
    if (got < size) {
        throw MediaError(file_.name() + ": frame " + std::to_string(next_number_) + ": truncated frame: " +
                        std::to_string(got) + " of " + std::to_string(size) + " bytes");
    }
    // The number moves on only after a whole frame, so the error above names the frame that was
    // cut short, counted from 0.
    frame.number = next_number_++;
    frame.start = 0;
    frame.luma_offset = 0;
    // The samples themselves do not tell their depth, alignment or range, so these are the values
    // given to the constructor, the same for each frame.
    frame.traits = SampleTraits{geometry_.bits, geometry_.high_aligned, range_, false, false};
    frame.width = geometry_.width;
    frame.height = geometry_.height;
    frame.luma_derived = false;
    return true;
}

// An input whose size is not known gives nullopt, and its frames can only be counted by reading to
// the end.
std::optional<uint64_t> RawYuvInput::frame_count() const {
    if (!file_.size()) return std::nullopt;
    // The division drops a partial last frame, which read() refuses. With frames of 38016 bytes, a
    // file of 100000 bytes counts as 2, and the third read() throws with 23968 of 38016 bytes.
    return *file_.size() / geometry_.frame_bytes();
}

std::unique_ptr<FrameOutput> RawYuvInput::make_output(OutputFile& file) const {
    return std::make_unique<RawYuvOutput>(file);
}

// Raw video has no header or frame marker to add, so the frame goes to the file as it is.
void RawYuvOutput::write(Frame& frame) { file_.write(frame); }

// Only this calls commit(), so it belongs after the last write().
void RawYuvOutput::finish() { file_.commit(); }

}  // namespace zanfor::media
