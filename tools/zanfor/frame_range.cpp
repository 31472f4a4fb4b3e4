// SPDX-License-Identifier: BSD-2-Clause
#include "frame_range.h"

#include "printable_text.h"
#include "tool_error.h"

namespace zanfor::cli {

namespace {

// A frame number: at most 15 digits, far past any video's length.
std::optional<uint64_t> frame_number(const std::string& text) {
    // The digit test refuses signs and spaces, which stoull would accept, and the length limit
    // keeps the value well inside 64 bits, so stoull cannot throw here.
    if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

// Wraps another input and counts its frames in next_, skipping those before the range and
// renumbering the rest.
class RangeInput final : public media::FrameInput {
public:
    RangeInput(std::unique_ptr<media::FrameInput> input, FrameRange range, std::string name)
        : input_(std::move(input)), range_(range), name_(std::move(name)) {}

    bool read(media::Frame& frame) override {
        for (;;) {
            // Tested before reading, so the input is never asked for a frame at or past the end of
            // the range.
            if (range_.past(next_)) return false;
            if (!input_->read(frame)) {
                // next_ is now the number of frames read. With first = 10, an input of 10 frames
                // has no frame 10 and is an error; one of 11 frames has given it, and the end is
                // normal.
                if (next_ <= range_.first)
                    throw ToolError(name_ + ": --frames starts at frame " + std::to_string(range_.first) +
                                    ", after the last one (" + std::to_string(next_) + " frames)");
                return false;
            }
            if (!range_.before(next_++)) {
                // next_ has already moved on by one: for first = 100, frame 100 leaves it at 101,
                // and 101 - 1 - 100 gives number 0.
                frame.number = next_ - 1 - range_.first;
                return true;
            }
        }
    }
    std::optional<uint64_t> frame_count() const override {
        auto count = input_->frame_count();
        if (!count) return std::nullopt;
        if (range_.end && *range_.end < *count) count = range_.end;
        // For the range 100:150, an input of 120 frames gives 20. One of 80 frames gives 0, where
        // the plain subtraction would wrap around.
        return *count > range_.first ? *count - range_.first : 0;
    }
    media::FrameGeometry geometry() const override { return input_->geometry(); }
    std::unique_ptr<media::FrameOutput> make_output(media::OutputFile& file) const override {
        return input_->make_output(file);
    }
    const char* format_name() const override { return input_->format_name(); }

private:
    std::unique_ptr<media::FrameInput> input_;
    FrameRange range_;
    std::string name_;
    uint64_t next_ = 0;  // the number of the next frame the input gives
};

}  // namespace

FrameRange parse_frame_range(const std::string& text) {
    const std::size_t colon = text.find(':');
    const auto first = frame_number(text.substr(0, colon));
    const std::string rest = colon == std::string::npos ? "" : text.substr(colon + 1);
    // An empty rest and an unreadable one both leave end unset, so the check below looks at rest
    // again: "5:" runs to the end of the input, while "5:x", "5:5", ":5" and "5" are refused.
    const auto end = rest.empty() ? std::nullopt : frame_number(rest);
    if (colon == std::string::npos || !first || (!rest.empty() && (!end || *end <= *first)))
        throw UsageError("invalid --frames '" + printable(text) + "': use A:B (frames A to B - 1, B > A) or A: (from A on)");
    return FrameRange{*first, end};
}

std::unique_ptr<media::FrameInput> frames_in_range(std::unique_ptr<media::FrameInput> input, FrameRange range,
                                                   const std::string& name) {
    return std::make_unique<RangeInput>(std::move(input), range, name);
}

}  // namespace zanfor::cli
