// SPDX-License-Identifier: BSD-2-Clause
#include "netpbm.h"

#include <string>
#include <vector>

#include "output_file.h"
#include "rgb_luma.h"
#include "media_error.h"

namespace zanfor::media {
namespace {

// Reads a one-picture binary netpbm file as a single frame and writes such a frame back. The
// input's constructor parses the header from peeked bytes, checks it, then consumes exactly those
// bytes, so the file stands at the first sample when read() is called. read() delivers the frame
// once, with a separate luma plane when a pixel has three channels, and returns false afterwards.
// The output carries the same channel count, passes that luma to apply_luma before writing the
// pixels, and needs finish() after write() to commit the file.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

bool is_space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads the header fields of a netpbm file: whitespace and '#' comments
// between decimal numbers.
class HeaderScanner {
public:
    // cut: text is the first kMaxHeaderBytes of a longer input.
    HeaderScanner(std::span<const uint8_t> text, bool cut, std::string kind, const std::string& source)
        : text_(text), cut_(cut), kind_(std::move(kind)), source_(source) {}

    // Stops at the first character that is not a digit and leaves it for the next call. For
    // "640x480" the width is 640, and the call for the height then starts at 'x' and throws "no
    // height".
    uint32_t number(const char* what) {
        skip_space_and_comments();
        // The end of a cut text is the header limit and not the end of the file, so it gets its
        // own message. A file that really ends here falls through to the "no ..." error below.
        if (at_ == text_.size() && cut_) {
            throw bad(in_comment_ ? "a comment runs past the 64 KiB a header may take"
                                  : "longer than the 64 KiB a header may take");
        }
        uint64_t value = 0;
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            value = value * 10 + (text_[at_] - '0');
            // Checked after each digit, so the 64-bit value cannot overflow: it is at most
            // 4294967295 before the next digit and 42949672959 just after it.
            if (value > 0xFFFFFFFFu) throw bad(std::string(what) + " is too large");
            ++at_;
        }
        if (at_ == start) throw bad(std::string("no ") + what);
        return static_cast<uint32_t>(value);
    }

    // The single whitespace character that ends the header.
    std::size_t end_of_header() {
        // Exactly one byte is taken. The samples follow at once, and a first sample of 10 or 32
        // would be lost if more whitespace were skipped.
        if (at_ >= text_.size() || !is_space(text_[at_])) throw bad("no whitespace before the samples");
        return at_ + 1;
    }

    MediaError bad(const std::string& what) const { return MediaError(source_ + ": bad " + kind_ + " header: " + what); }

private:
    void skip_space_and_comments() {
        while (at_ < text_.size()) {
            if (is_space(text_[at_])) {
                ++at_;
            } else if (text_[at_] == '#') {
                in_comment_ = true;
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
                // The flag stays set when the text ends before the newline, which lets number()
                // tell an overlong comment from an overlong header.
                if (at_ < text_.size()) in_comment_ = false;
            } else {
                break;
            }
        }
    }

    std::span<const uint8_t> text_;
    bool cut_;
    std::string kind_;
    bool in_comment_ = false;
    const std::string& source_;
    std::size_t at_ = 2;  // after the magic number
};

}  // namespace

NetpbmInput::NetpbmInput(InputFile& file) : file_(file) {
    // One byte beyond the limit is requested to tell a longer input from one that just fits: 65537
    // bytes peeked means the text was cut, 65536 does not.
    const auto peeked = file_.peek(kMaxHeaderBytes + 1);
    const auto head = peeked.first(peeked.size() < kMaxHeaderBytes ? peeked.size() : kMaxHeaderBytes);
    if (head.size() < 2 || head[0] != 'P' || (head[1] != '5' && head[1] != '6')) {
        // P5 and P6 passed the test above, so this names P1 to P4 and P7.
        if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7')
            throw MediaError(file_.name() + ": netpbm type P" + std::string(1, static_cast<char>(head[1])) +
                             " is not supported; only binary PGM (P5) and PPM (P6) are");
        throw MediaError(file_.name() + ": not a PGM or PPM file");
    }
    // Must be set before format_name(), which picks "PPM" or "PGM" from it for the messages below.
    channels_ = head[1] == '6' ? 3 : 1;
    const std::string kind = format_name();
    HeaderScanner scanner(head, peeked.size() > kMaxHeaderBytes, kind, file_.name());
    geometry_.width = scanner.number("width");
    geometry_.height = scanner.number("height");
    const uint32_t maxval = scanner.number("maximum value");
    const std::size_t header_bytes = scanner.end_of_header();
    if (maxval > 255)
        throw MediaError(file_.name() + ": 16-bit " + kind + " (maximum value " + std::to_string(maxval) +
                         ") is not supported; only 8-bit samples are");
    if (maxval != 255)
        throw MediaError(file_.name() + ": " + kind + " maximum value " + std::to_string(maxval) +
                         " is not supported; only 255 is");
    check_geometry(geometry_, file_.name());
    // Peeking left the header in the file, so it is read away here. The buffer stays within 64 KiB
    // because the scanner saw no more than that.
    std::vector<uint8_t> skipped(header_bytes);
    file_.read(skipped.data(), header_bytes);
}

bool NetpbmInput::read(Frame& frame) {
    if (done_) return false;
    const std::size_t count = geometry_.luma_bytes();
    const std::size_t size = count * channels_;
    frame.bytes.resize(size);
    const std::size_t got = file_.read(frame.bytes.data(), size);
    if (got < size) {
        throw MediaError(file_.name() + ": truncated picture: " + std::to_string(got) + " of " + std::to_string(size) +
                         " sample bytes");
    }
    if (!file_.peek(1).empty()) throw MediaError(file_.name() + ": unexpected data after the picture");
    frame.number = 0;
    frame.start = 0;
    frame.luma_offset = 0;
    frame.deferred = {};
    frame.traits = SampleTraits{8, false, SampleRange::kFull, false, false};
    frame.width = geometry_.width;
    frame.height = geometry_.height;
    // With one channel the samples are the luma plane themselves, found at offset 0 of the bytes.
    frame.luma_derived = channels_ != 1;
    if (frame.luma_derived) {
        frame.derived_luma.resize(count);
        luma_from_pixels(frame.bytes.data(), count, channels_, frame.derived_luma.data());
    }
    done_ = true;
    return true;
}

std::unique_ptr<FrameOutput> NetpbmInput::make_output(OutputFile& file) const {
    return std::make_unique<NetpbmOutput>(file, channels_);
}

void NetpbmOutput::write(Frame& frame) {
    const std::size_t count = std::size_t{frame.width} * frame.height;
    // A 4 by 2 PPM gets the 11 bytes "P6\n4 2\n255\n".
    const std::string header = std::string(channels_ == 3 ? "P6" : "P5") + "\n" + std::to_string(frame.width) + " " +
                               std::to_string(frame.height) + "\n255\n";
    file_.write(reinterpret_cast<const uint8_t*>(header.data()), header.size());
    if (frame.luma_derived) {
        // Works on the frame's own bytes, so the caller's frame is changed by the write.
        apply_luma(frame.bytes.data(), count, channels_, frame.derived_luma.data());
        file_.write(frame.bytes.data(), count * channels_);
    } else {
        file_.write(frame.luma(), count);
    }
}

void NetpbmOutput::finish() { file_.commit(); }

}  // namespace zanfor::media
