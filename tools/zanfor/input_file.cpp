/*
 * Reads a file or standard input through one buffer, in order and without seeking. The bytes from
 * begin_ to end_ have been fetched but not yet consumed: peek shows them and leaves them there,
 * while the other public reads take them and advance offset_. A read empties the buffer before it
 * turns to the descriptor, so peeked bytes are never lost or repeated. Once the descriptor reports
 * its end, eof_ stays set and it is not asked again. Read errors throw ToolError, but an early end
 * only shows as a smaller count.
 */
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tool_error.h"

namespace zanfor::cli {
namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;

}  // namespace

InputFile::InputFile(const std::string& path) : buffer_(kBufferBytes) {
    if (path == "-") {
        name_ = "standard input";
        fd_ = STDIN_FILENO;
    } else {
        name_ = path;
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw ToolError(path + ": cannot open: " + std::strerror(errno));
        owns_fd_ = true;
    }
    struct stat info {};
    if (::fstat(fd_, &info) == 0) {
        identity_ = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), S_ISREG(info.st_mode)};
        if (S_ISDIR(info.st_mode)) throw ToolError(name_ + ": is a directory");
        // Only a regular file's size is kept; for a pipe or terminal size_ stays unset, and
        // read_rest then works in buffer-sized chunks.
        if (S_ISREG(info.st_mode)) size_ = static_cast<uint64_t>(info.st_size);
    }
#ifdef POSIX_FADV_SEQUENTIAL
    if (size_) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

InputFile::~InputFile() {
    if (owns_fd_) ::close(fd_);
}

std::size_t InputFile::read_fd(uint8_t* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n && !eof_) {
        const ssize_t got = ::read(fd_, out + done, n - done);
        if (got < 0) {
            // A signal interrupted the call before any data came, so it is simply repeated.
            if (errno == EINTR) continue;
            throw ToolError(name_ + ": read error: " + std::strerror(errno));
        }
        if (got == 0) eof_ = true;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Makes at least wanted unread bytes available, or as many as are left before the end, and returns
// how many there are.
std::size_t InputFile::fill(std::size_t wanted) {
    if (end_ - begin_ >= wanted || eof_) return end_ - begin_;
    if (begin_ > 0) {
        // Moves the unread bytes to the front to make room behind them; the two areas may overlap,
        // hence memmove. This, like the resize below, makes spans from an earlier peek stale.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (wanted > buffer_.size()) buffer_.resize(wanted);
    // One read may return less than asked (pipes); keep going until enough.
    while (end_ < wanted && !eof_) {
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw ToolError(name_ + ": read error: " + std::strerror(errno));
        }
        if (got == 0) eof_ = true;
        end_ += static_cast<std::size_t>(got);
    }
    return end_ - begin_;
}

std::span<const uint8_t> InputFile::peek(std::size_t n) {
    const std::size_t available = fill(n);
    return {buffer_.data() + begin_, available < n ? available : n};
}

std::size_t InputFile::read(uint8_t* out, std::size_t n) {
    // Takes what is buffered first; the remainder goes straight into out, without passing through
    // the buffer.
    const std::size_t buffered = end_ - begin_ < n ? end_ - begin_ : n;
    std::memcpy(out, buffer_.data() + begin_, buffered);
    begin_ += buffered;
    std::size_t done = buffered;
    if (done < n) done += read_fd(out + done, n - done);
    offset_ += done;
    return done;
}

InputFile::Line InputFile::read_line(std::string& line, std::size_t max_length) {
    line.clear();
    for (;;) {
        if (begin_ == end_ && fill(1) == 0) return line.empty() ? Line::kEnd : Line::kUnterminated;
        const uint8_t* start = buffer_.data() + begin_;
        const auto* newline = static_cast<const uint8_t*>(std::memchr(start, '\n', end_ - begin_));
        const std::size_t take = newline ? static_cast<std::size_t>(newline - start) + 1 : end_ - begin_;
        // The limit counts the newline: with max_length 80, 79 characters and a newline still fit.
        // The piece that would exceed it is not consumed.
        if (line.size() + take > max_length) return Line::kTooLong;
        line.append(reinterpret_cast<const char*>(start), take);
        begin_ += take;
        offset_ += take;
        if (newline) return Line::kComplete;
    }
}

std::vector<uint8_t> InputFile::read_rest(std::size_t limit) {
    std::vector<uint8_t> data;
    // One byte more than remains, so that the first read already comes back short: with size 100
    // and offset 10 it asks for 91, gets 90 and returns without another round.
    std::size_t chunk = size_ ? static_cast<std::size_t>(*size_ - offset_ + 1) : kBufferBytes;
    // limit + 1 bytes are enough to prove that the data is too large.
    if (chunk > limit + 1) chunk = limit + 1;
    for (;;) {
        const std::size_t old = data.size();
        data.resize(old + chunk);
        const std::size_t got = read(data.data() + old, chunk);
        data.resize(old + got);
        if (data.size() > limit) throw ToolError(name_ + ": too large (more than " + std::to_string(limit) + " bytes)");
        if (got < chunk) return data;
    }
}

}  // namespace zanfor::cli
