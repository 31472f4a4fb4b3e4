// SPDX-License-Identifier: BSD-2-Clause
#include "y4m_stream.h"

#include <cstring>

#include "output_file.h"
#include "media_error.h"

namespace zanfor::media {

Y4mInput::Y4mInput(InputFile& file) : file_(file) {
    std::string line;
    switch (file_.read_line(line, kY4mMaxLine)) {
        case InputFile::Line::kComplete: break;
        case InputFile::Line::kEnd: throw MediaError(file_.name() + ": the input is empty");
        case InputFile::Line::kUnterminated: throw MediaError(file_.name() + ": bad Y4M header: no end of line");
        case InputFile::Line::kTooLong: throw MediaError(file_.name() + ": bad Y4M header: longer than 64 KiB");
    }
    header_ = parse_y4m_header(line, file_.name());
    // Frame payloads of a file are read by position on the workers; the
    // buffer then only needs to hold FRAME lines.
    if (file_.positional()) file_.set_read_ahead(4096);
}

bool Y4mInput::read(Frame& frame) {
    const uint64_t number = next_number_;
    const auto fail = [&](const std::string& what) {
        return MediaError(file_.name() + ": frame " + std::to_string(number) + ": " + what);
    };
    const auto next_line = [&] {
        switch (file_.read_line(frame_line_, kY4mMaxLine)) {
            case InputFile::Line::kComplete: return true;
            case InputFile::Line::kEnd: return false;
            case InputFile::Line::kUnterminated:
                throw fail(frame_line_.starts_with("FRAME") ? "truncated FRAME line" : "missing FRAME marker");
            case InputFile::Line::kTooLong:
                throw fail(frame_line_.starts_with("FRAME") ? "FRAME line longer than 64 KiB"
                                                            : "missing FRAME marker (no end of line within 64 KiB)");
        }
        return false;
    };
    if (!next_line()) return false;
    // A stream header after a frame begins another stream (streams joined
    // with cat): its frames may have another size or layout, and they start
    // a new scene. The header goes out again before its first frame.
    std::string new_header;
    if (frame_line_.starts_with(kY4mSignature) && frame_line_.size() > std::strlen(kY4mSignature) &&
        frame_line_[std::strlen(kY4mSignature)] == ' ') {
        const std::string source = file_.name() + ": frame " + std::to_string(number) + ": new stream header";
        Y4mHeader header = parse_y4m_header(frame_line_, source);
        new_header = frame_line_;
        if (!next_line()) throw fail("a new stream header with no frame after it");
        header_ = std::move(header);
        streams_joined_ = true;
    }
    if (const std::string problem = check_y4m_frame_line(frame_line_); !problem.empty()) throw fail(problem);

    const FrameGeometry& geometry = header_.geometry;
    const std::size_t payload = geometry.frame_bytes();
    // Words of deeper samples start at an even byte, whatever the length
    // of the lines before them: the lines are stored after a byte of padding then.
    const std::size_t lines = new_header.size() + frame_line_.size();
    frame.start = geometry.sample_bytes() > 1 ? lines % 2 : 0;
    const std::size_t luma_at = frame.start + lines;
    // Sizes change only when the FRAME line does: growing a buffer fills it.
    if (frame.bytes.size() < luma_at) frame.bytes.resize(luma_at);
    std::memcpy(frame.bytes.data() + frame.start, new_header.data(), new_header.size());
    std::memcpy(frame.bytes.data() + frame.start + new_header.size(), frame_line_.data(), frame_line_.size());
    const std::size_t got =
        file_.read_planes(frame, luma_at, geometry.luma_bytes(), payload - geometry.luma_bytes());
    if (got < payload) {
        throw fail("truncated frame: " + std::to_string(got) + " of " + std::to_string(payload) + " bytes");
    }
    frame.number = number;
    frame.starts_stream = !new_header.empty();
    frame.luma_offset = luma_at;
    frame.traits = y4m_frame_traits(header_, frame_line_);
    frame.width = header_.geometry.width;
    frame.height = header_.geometry.height;
    frame.luma_derived = false;
    if (number == 0) first_frame_line_bytes_ = frame_line_.size();
    ++next_number_;
    return true;
}

std::optional<uint64_t> Y4mInput::frame_count() const {
    if (!file_.size() || first_frame_line_bytes_ == 0 || streams_joined_) return std::nullopt;
    // Assumes every FRAME line is as long as the first, as it nearly always is.
    const uint64_t per_frame = first_frame_line_bytes_ + header_.geometry.frame_bytes();
    return (*file_.size() - header_.line.size()) / per_frame;
}

std::unique_ptr<FrameOutput> Y4mInput::make_output(OutputFile& file) const {
    return std::make_unique<Y4mOutput>(file, header_.line);
}

void Y4mOutput::write_header_once() {
    if (header_written_) return;
    file_.write(reinterpret_cast<const uint8_t*>(header_line_.data()), header_line_.size());
    header_written_ = true;
}

void Y4mOutput::write(Frame& frame) {
    write_header_once();
    file_.write(frame);
}

void Y4mOutput::finish() {
    write_header_once();
    file_.commit();
}

}  // namespace zanfor::media
