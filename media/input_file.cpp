// SPDX-License-Identifier: BSD-2-Clause
#include "input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frame.h"
#include "printable_text.h"
#include "media_error.h"
#include "stop_signal.h"

namespace zanfor::media {
namespace {

// Serves one descriptor in two ways: sequentially through a buffer, and by position for regular
// files. The unread bytes lie between begin_ and end_, and the descriptor stands that many bytes
// past the consumed position offset_, so the reading methods drain the buffer before they touch
// the descriptor. For regular files, the payload of a frame can be recorded as a range and
// skipped; complete_frame later copies the deferred part in with read_at, which leaves the read
// position alone. Recorded ranges are absolute file positions, start_ + offset_.
constexpr std::size_t kBufferBytes = 256 * 1024;
// The pipe buffer asked for; Linux allows up to /proc/sys/fs/pipe-max-size
// (1 MiB by default) without privileges.
constexpr int kPipeBytes = 1024 * 1024;

}  // namespace

// Yields 0 when the file now ends before the starting position; the unsigned subtraction would
// otherwise wrap to a huge size.
uint64_t InputFile::bytes_after_start(const struct stat& info) const {
    const auto size = static_cast<uint64_t>(info.st_size);
    return size > start_ ? size - start_ : 0;
}

InputFile::Version InputFile::version_of(const struct stat& info) {
    return {static_cast<uint64_t>(info.st_size), info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_ctim.tv_sec,
            info.st_ctim.tv_nsec};
}

InputFile::InputFile(const std::string& path) : buffer_(kBufferBytes) {
    if (path == "-") {
        name_ = "standard input";
        fd_ = STDIN_FILENO;
    } else {
        name_ = printable(path);
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw MediaError(name_ + ": cannot open: " + system_error_text(errno));
        owns_fd_ = true;
    }
    if (::isatty(fd_) == 1) {
        // Closed by hand because the destructor does not run for an object whose constructor
        // throws.
        if (owns_fd_) ::close(fd_);
        throw MediaError(name_ + " is a terminal; give a file or redirect a file or a pipe to it");
    }
    struct stat info {};
    // If fstat fails, size_ stays empty and the input is read like a pipe, without seeking or
    // deferring.
    if (::fstat(fd_, &info) == 0) {
        identity_ = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), S_ISREG(info.st_mode)};
        if (S_ISDIR(info.st_mode)) throw MediaError(name_ + ": is a directory");
#ifdef F_SETPIPE_SZ
        if (S_ISFIFO(info.st_mode)) ::fcntl(fd_, F_SETPIPE_SZ, kPipeBytes);  // a hint: fine if refused
#endif
        if (S_ISREG(info.st_mode)) {
            // Standard input may start part-way into a file; offsets count from there.
            const off_t start = ::lseek(fd_, 0, SEEK_CUR);
            // A failed lseek returns -1 and counts as starting at 0.
            start_ = start > 0 ? static_cast<uint64_t>(start) : 0;
            size_ = bytes_after_start(info);
            opened_ = version_of(info);
        }
    }
#ifdef POSIX_FADV_SEQUENTIAL
    if (size_) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

// Standard input was not opened here and is left open.
InputFile::~InputFile() {
    if (owns_fd_) ::close(fd_);
}

// Returns at once without a stop signal or for a regular file, in which case the read that follows
// does its own waiting.
void InputFile::wait_for_input() const {
    if (stop_ == nullptr || positional()) return;
    pollfd waits[2] = {{fd_, POLLIN, 0}, {stop_->descriptor(), POLLIN, 0}};
    for (;;) {
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw MediaError(name_ + ": cannot wait for input: " + system_error_text(errno));
        }
        // Tested before the input, so that a raised stop wins even when data is ready too.
        if (waits[1].revents != 0) throw ReadStopped(name_ + ": reading stopped");
        // Data, the end, or an error that the read reports.
        if (waits[0].revents != 0) return;
    }
}

// Repeats short reads until n bytes have arrived or the input ends. It bypasses the buffer and
// leaves offset_ to the caller, so the buffer must be empty when it is called.
std::size_t InputFile::read_fd(uint8_t* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n && !eof_) {
        wait_for_input();
        const ssize_t got = ::read(fd_, out + done, n - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw MediaError(name_ + ": read error: " + system_error_text(errno));
        }
        // Remembered, so that later calls do not read again after the end.
        if (got == 0) eof_ = true;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t InputFile::fill(std::size_t wanted) {
    if (end_ - begin_ >= wanted || eof_) return end_ - begin_;
    // Moves the unread bytes to the front, which makes room behind them and lets the loop below
    // compare end_ directly with wanted. The ranges may overlap, hence memmove.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (wanted > buffer_.size()) buffer_.resize(wanted);
    // One read may return less than asked (pipes); keep going until enough.
    while (end_ < wanted && !eof_) {
        std::size_t room = buffer_.size() - end_;
        // The limit applies only while it still covers what is missing. With a read-ahead of 4096
        // and 16 bytes wanted in an empty buffer, 4096 are asked for rather than 256 KiB; with
        // 5000 wanted, the whole room is used.
        if (read_ahead_ > 0 && room > read_ahead_ && wanted - end_ <= read_ahead_) room = read_ahead_;
        wait_for_input();
        const ssize_t got = ::read(fd_, buffer_.data() + end_, room);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw MediaError(name_ + ": read error: " + system_error_text(errno));
        }
        if (got == 0) eof_ = true;
        end_ += static_cast<std::size_t>(got);
    }
    return end_ - begin_;
}

// The span points into buffer_, so it holds only until a later fill moves or reallocates the
// bytes.
std::span<const uint8_t> InputFile::peek(std::size_t n) {
    const std::size_t available = fill(n);
    return {buffer_.data() + begin_, available < n ? available : n};
}

// With an empty buffer, one read goes straight into out, and whatever it delivers is returned.
std::size_t InputFile::read_some(uint8_t* out, std::size_t n) {
    if (begin_ == end_ && !eof_) {
        for (;;) {
            wait_for_input();
            const ssize_t got = ::read(fd_, out, n);
            if (got < 0) {
                if (errno == EINTR) continue;
                throw MediaError(name_ + ": read error: " + system_error_text(errno));
            }
            if (got == 0) eof_ = true;
            offset_ += static_cast<std::size_t>(got);
            return static_cast<std::size_t>(got);
        }
    }
    // Capped at what is buffered, so this call does not go on to the descriptor and wait.
    return read(out, n < end_ - begin_ ? n : end_ - begin_);
}

std::size_t InputFile::read(uint8_t* out, std::size_t n) {
    // Buffered bytes precede those at the descriptor in the input, so they go out first.
    const std::size_t buffered = end_ - begin_ < n ? end_ - begin_ : n;
    std::memcpy(out, buffer_.data() + begin_, buffered);
    begin_ += buffered;
    std::size_t done = buffered;
    if (done < n) done += read_fd(out + done, n - done);
    offset_ += done;
    return done;
}

std::size_t InputFile::take_buffered(uint8_t* out, std::size_t n) {
    const std::size_t buffered = end_ - begin_ < n ? end_ - begin_ : n;
    std::memcpy(out, buffer_.data() + begin_, buffered);
    begin_ += buffered;
    offset_ += buffered;
    return buffered;
}

// The descriptor is already past the buffered bytes, so they are subtracted from the seek. With
// 100 buffered and n = 1000, the buffer is emptied and the descriptor moves on by 900.
void InputFile::skip(uint64_t n) {
    const std::size_t buffered = end_ - begin_;
    if (n <= buffered) {
        begin_ += static_cast<std::size_t>(n);
    } else {
        begin_ = end_ = 0;
        if (::lseek(fd_, static_cast<off_t>(n - buffered), SEEK_CUR) < 0)
            throw MediaError(name_ + ": cannot seek: " + system_error_text(errno));
    }
    offset_ += n;
}

// offset counts from the beginning of the file, not from start_.
std::size_t InputFile::read_at(uint8_t* out, std::size_t n, uint64_t offset) const {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw MediaError(name_ + ": read error: " + system_error_text(errno));
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void InputFile::check_unchanged(const std::string& during) const {
    if (!positional()) return;
    struct stat info {};
    if (::fstat(fd_, &info) != 0) throw MediaError(name_ + ": cannot check the file: " + system_error_text(errno));
    if (version_of(info) != opened_)
        throw MediaError(name_ + ": the file changed while it was read" + during +
                         "; the output would mix two versions of it");
}

// Dereferences size_, so the input must be positional. The lambda is evaluated again after the
// lookup and sees the new size.
uint64_t InputFile::available_for(uint64_t wanted) {
    const auto available = [&] { return *size_ > offset_ ? *size_ - offset_ : 0; };
    if (wanted > available()) {
        // The file may have grown since it was opened.
        struct stat info {};
        if (::fstat(fd_, &info) == 0) size_ = bytes_after_start(info);
    }
    return available();
}

// frame.bytes must already reach at + n, since the buffered part is copied in here and the rest
// later.
std::size_t InputFile::read_or_defer(Frame& frame, std::size_t at, std::size_t n) {
    frame.deferred = {};
    if (!positional() || !defer_) return read(frame.bytes.data() + at, n);
    const std::size_t got = take_buffered(frame.bytes.data() + at, n);
    const uint64_t rest = n - got;
    // Too few bytes left: nothing is deferred or skipped. For n = 1000 with 300 buffered and 500
    // more in the file, the result is 800.
    if (const uint64_t available = available_for(rest); rest > available)
        return got + static_cast<std::size_t>(available);
    // Recorded before skip, which moves offset_ past these bytes.
    if (rest > 0) frame.deferred = {this, start_ + offset_, at + got, static_cast<std::size_t>(rest)};
    skip(rest);
    return n;
}

// With 120 bytes buffered, 100 changed and 50 unchanged, the first 120 go into frame.bytes and the
// last 30 become frame.tail.
std::size_t InputFile::read_planes(Frame& frame, std::size_t at, std::size_t changed, std::size_t unchanged) {
    frame.tail = {};
    if (!positional() || !pass_through_) {
        frame.bytes.resize(at + changed + unchanged);
        return read_or_defer(frame, at, changed + unchanged);
    }
    frame.bytes.resize(at + changed);
    const std::size_t got = read_or_defer(frame, at, changed);
    if (got < changed) return got;
    // What is still buffered is taken; the rest stays in the file.
    const std::size_t buffered = end_ - begin_ < unchanged ? end_ - begin_ : unchanged;
    if (buffered > 0) {
        // Bytes remain buffered only if the changed part was served wholly from the buffer, so no
        // deferred range is pending here.
        frame.bytes.resize(at + changed + buffered);
        take_buffered(frame.bytes.data() + at + changed, buffered);
    }
    const uint64_t rest = unchanged - buffered;
    if (const uint64_t available = available_for(rest); rest > available)
        return changed + buffered + static_cast<std::size_t>(available);
    if (rest > 0) frame.tail = {this, start_ + offset_, static_cast<std::size_t>(rest)};
    skip(rest);
    return changed + unchanged;
}

void complete_frame(Frame& frame) {
    DeferredRead& deferred = frame.deferred;
    if (deferred.count == 0) return;
    const std::size_t got = deferred.source->read_at(frame.bytes.data() + deferred.at, deferred.count, deferred.offset);
    // The size was checked when the read was deferred, so a short read means the file shrank
    // since.
    if (got < deferred.count) {
        throw MediaError(deferred.source->name() + ": frame " + std::to_string(frame.number) +
                        ": truncated frame: the file became shorter while it was read");
    }
    // Makes a second call on the same frame do nothing.
    deferred.count = 0;
}

// A line may span several refills; each pass appends one buffered piece. max_length includes the
// newline.
InputFile::Line InputFile::read_line(std::string& line, std::size_t max_length) {
    line.clear();
    for (;;) {
        if (begin_ == end_ && fill(1) == 0) return line.empty() ? Line::kEnd : Line::kUnterminated;
        const uint8_t* start = buffer_.data() + begin_;
        const auto* newline = static_cast<const uint8_t*>(std::memchr(start, '\n', end_ - begin_));
        const std::size_t take = newline ? static_cast<std::size_t>(newline - start) + 1 : end_ - begin_;
        // line never exceeds max_length, so the subtraction below cannot wrap. The piece that
        // overflows is not consumed, though earlier pieces of the line have been.
        if (line.size() + take > max_length) {
            // What fits stays in line, so that the caller can tell what the line was.
            line.append(reinterpret_cast<const char*>(start), max_length - line.size());
            return Line::kTooLong;
        }
        line.append(reinterpret_cast<const char*>(start), take);
        begin_ += take;
        offset_ += take;
        if (newline) return Line::kComplete;
    }
}

}  // namespace zanfor::media
