// SPDX-License-Identifier: BSD-2-Clause
#include "pgm.h"

#include <string>
#include <vector>

#include "output_file.h"
#include "tool_error.h"

namespace zanfor::cli {
namespace {

// Reads and writes a single 8-bit binary greyscale PGM picture. The PgmInput constructor peeks at
// the start of the file, lets HeaderScanner parse it without consuming anything, and then reads
// exactly the header away, so that the file stands at the first sample. read delivers the one
// frame and afterwards reports the end. On the way out, write puts a fresh header before the
// samples, and finish commits the file.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

bool is_space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads the header fields of a netpbm file: whitespace and '#' comments
// between decimal numbers.
class HeaderScanner {
public:
    // cut: text is the first kMaxHeaderBytes of a longer input.
    HeaderScanner(std::span<const uint8_t> text, bool cut, const std::string& source)
        : text_(text), cut_(cut), source_(source) {}

    // Skips to the next field and reads its digits. Running out of a cut text means the header is
    // too long, while running out of a complete one falls through to the "no width" kind of
    // message.
    uint32_t number(const char* what) {
        skip_space_and_comments();
        if (at_ == text_.size() && cut_) {
            throw bad(in_comment_ ? "a comment runs past the 64 KiB a header may take"
                                  : "longer than the 64 KiB a header may take");
        }
        uint64_t value = 0;
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            value = value * 10 + (text_[at_] - '0');
            // Tested after each digit, so the 64-bit value cannot overflow: 4294967295 passes,
            // 4294967296 is refused at its last digit.
            if (value > 0xFFFFFFFFu) throw bad(std::string(what) + " is too large");
            ++at_;
        }
        if (at_ == start) throw bad(std::string("no ") + what);
        return static_cast<uint32_t>(value);
    }

    // The single whitespace character that ends the header.
    std::size_t end_of_header() {
        // Takes exactly one whitespace character, because the first sample may itself be 10 or 32
        // and must not be skipped as a space.
        if (at_ >= text_.size() || !is_space(text_[at_])) throw bad("no whitespace before the samples");
        return at_ + 1;
    }

    ToolError bad(const std::string& what) const { return ToolError(source_ + ": bad PGM header: " + what); }

private:
    void skip_space_and_comments() {
        while (at_ < text_.size()) {
            if (is_space(text_[at_])) {
                ++at_;
            } else if (text_[at_] == '#') {
                in_comment_ = true;
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
                // Stays true when the text ends before the newline, which lets number say that a
                // comment was too long.
                if (at_ < text_.size()) in_comment_ = false;
            } else {
                break;
            }
        }
    }

    std::span<const uint8_t> text_;
    bool cut_;
    bool in_comment_ = false;
    const std::string& source_;
    std::size_t at_ = 2;  // after the magic number
};

}  // namespace

PgmInput::PgmInput(InputFile& file) : file_(file) {
    // The one byte beyond the limit only tells whether the input goes on: 65536 bytes are scanned
    // as complete, 65537 as cut.
    const auto peeked = file_.peek(kMaxHeaderBytes + 1);
    const auto head = peeked.first(peeked.size() < kMaxHeaderBytes ? peeked.size() : kMaxHeaderBytes);
    if (head.size() < 2 || head[0] != 'P' || head[1] != '5') {
        if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7')
            throw ToolError(file_.name() + ": netpbm type P" + std::string(1, static_cast<char>(head[1])) +
                            " is not supported; only binary greyscale PGM (P5) is");
        throw ToolError(file_.name() + ": not a PGM file");
    }
    HeaderScanner scanner(head, peeked.size() > kMaxHeaderBytes, file_.name());
    geometry_.width = scanner.number("width");
    geometry_.height = scanner.number("height");
    const uint32_t maxval = scanner.number("maximum value");
    const std::size_t header_bytes = scanner.end_of_header();
    if (maxval > 255)
        throw ToolError(file_.name() + ": 16-bit PGM (maximum value " + std::to_string(maxval) +
                        ") is not supported; only 8-bit samples are");
    // Samples are passed on as they are, without scaling; with a maximum of 100, white would come
    // out as a dark grey.
    if (maxval != 255)
        throw ToolError(file_.name() + ": PGM maximum value " + std::to_string(maxval) +
                        " is not supported; only 255 is");
    check_geometry(geometry_, file_.name());
    // The peeked header is still unread, so it is read into a buffer that is then dropped.
    std::vector<uint8_t> skipped(header_bytes);
    file_.read(skipped.data(), header_bytes);
}

bool PgmInput::read(Frame& frame) {
    if (done_) return false;
    const std::size_t size = geometry_.luma_bytes();
    frame.bytes.resize(size);
    const std::size_t got = file_.read(frame.bytes.data(), size);
    // A short count means the file ended early, so a partial picture is never delivered as a
    // frame.
    if (got < size) {
        throw ToolError(file_.name() + ": truncated picture: " + std::to_string(got) + " of " + std::to_string(size) +
                        " sample bytes");
    }
    // More bytes after the samples, even a second picture, are refused before the frame is handed
    // out.
    if (!file_.peek(1).empty()) throw ToolError(file_.name() + ": unexpected data after the picture");
    frame.number = 0;
    // The buffer holds nothing but luma, so it starts at 0. These fields are all set because the
    // caller's frame may hold values from before.
    frame.luma_offset = 0;
    frame.deferred = {};
    frame.width = geometry_.width;
    frame.height = geometry_.height;
    frame.luma_derived = false;
    done_ = true;
    return true;
}

std::unique_ptr<FrameOutput> PgmInput::make_output(OutputFile& file) const { return std::make_unique<PgmOutput>(file); }

void PgmOutput::write(Frame& frame) {
    const std::string header =
        "P5\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n";
    file_.write(reinterpret_cast<const uint8_t*>(header.data()), header.size());
    // Writes the rows as one block, which needs them to lie without padding between them.
    file_.write(frame.luma(), std::size_t{frame.width} * frame.height);
}

// Without this call the OutputFile destructor throws a temporary output away and the target stays
// as it was.
void PgmOutput::finish() { file_.commit(); }

}  // namespace zanfor::cli
