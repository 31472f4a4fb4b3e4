// SPDX-License-Identifier: BSD-2-Clause
// An input read in large blocks: a named file or standard input ("-"); a
// terminal is refused. A pipe is given a large buffer where the system
// allows, so that fewer, larger reads move the frames.
// Small reads (header lines, detection) go through a buffer; frame payloads
// are read straight into the caller's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media_error.h"

struct stat;

namespace zanfor::media {

struct Frame;
class StopSignal;

// Identifies a file on its device, to tell whether two names are one file.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool regular = false;
};

class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The name used in messages: the path (control characters escaped), or
    // "standard input".
    const std::string& name() const { return name_; }
    const FileIdentity& identity() const { return identity_; }
    // The bytes of a regular file from where reading began; unknown for
    // pipes and terminals.
    std::optional<uint64_t> size() const { return size_; }
    // Bytes consumed so far.
    uint64_t offset() const { return offset_; }

    // Up to n bytes ahead, without consuming them; fewer at the end.
    std::span<const uint8_t> peek(std::size_t n);
    // Reads up to n bytes into out; fewer only at the end of the input.
    std::size_t read(uint8_t* out, std::size_t n);
    // Reads what is there, at most n bytes: what is buffered, or else one
    // read of the input (waiting for it, as read does); 0 only at the end.
    // For readers that parse as bytes come, so that a live pipe is not
    // held until a whole buffer has arrived.
    std::size_t read_some(uint8_t* out, std::size_t n);
    // Consumes the bytes up to and including the next '\n' into line.
    enum class Line { kComplete, kEnd, kUnterminated, kTooLong };
    Line read_line(std::string& line, std::size_t max_length);
    // Whether read_at and skip work: a regular file.
    bool positional() const { return size_.has_value(); }
    // Moves out up to n bytes that are already buffered; returns how many.
    std::size_t take_buffered(uint8_t* out, std::size_t n);
    // Consumes n bytes without reading them. Positional inputs only.
    void skip(uint64_t n);
    // Reads up to n bytes from offset without moving the read position;
    // fewer only at the end of the file. Safe to call from several threads.
    std::size_t read_at(uint8_t* out, std::size_t n, uint64_t offset) const;
    // The most a refill of the buffer reads; small when most bytes are
    // read by position instead.
    void set_read_ahead(std::size_t bytes) { read_ahead_ = bytes; }
    // Whether read_or_defer may leave bytes of a positional input to be
    // read later (default yes).
    void set_deferred_reads(bool allowed) { defer_ = allowed; }
    // Reads n bytes into frame.bytes from at: on a positional input only
    // what is buffered, leaving the rest to complete_frame (frame.deferred).
    // Returns how many bytes the input has, fewer than n only at its end.
    std::size_t read_or_defer(Frame& frame, std::size_t at, std::size_t n);
    // The planes of a frame: changed bytes into frame.bytes from at as
    // read_or_defer does, then the unchanged ones, which on a positional
    // input with pass-through allowed are left in the file (frame.tail)
    // and otherwise read too. Returns how many of the changed and
    // unchanged bytes the input has.
    std::size_t read_planes(Frame& frame, std::size_t at, std::size_t changed, std::size_t unchanged);
    // Whether read_planes may leave unchanged bytes in the file (default no).
    void set_pass_through(bool allowed) { pass_through_ = allowed; }
    // Reads that wait on a pipe or a device also wait on stop; once it is
    // raised they throw ReadStopped instead of waiting on. Regular files
    // never keep a read waiting and are read as before.
    void set_stop_signal(const StopSignal* stop) { stop_ = stop; }
    // Throws MediaError, naming the file, when a regular input has been
    // written since it was opened (its size, modification or status change
    // time differ): frames made from it would mix two versions. during
    // says where, e.g. " (frame 5)". Does nothing for pipes.
    void check_unchanged(const std::string& during = "") const;
    int descriptor() const { return fd_; }

private:
    std::size_t fill(std::size_t wanted);  // makes up to wanted bytes buffered
    uint64_t bytes_after_start(const struct stat& info) const;
    std::size_t read_fd(uint8_t* out, std::size_t n);
    // Waits until a read of the input would not block, or throws
    // ReadStopped once the stop signal is raised.
    void wait_for_input() const;
    // Bytes left in a positional input, looked up again when fewer than wanted.
    uint64_t available_for(uint64_t wanted);

    std::string name_;
    int fd_ = -1;
    bool owns_fd_ = false;
    FileIdentity identity_{};
    std::optional<uint64_t> size_;  // bytes from start_ to the end of a regular file
    uint64_t start_ = 0;            // file position when opened
    uint64_t offset_ = 0;
    std::vector<uint8_t> buffer_;
    std::size_t begin_ = 0;  // first unread buffered byte
    std::size_t end_ = 0;    // one past the last buffered byte
    bool eof_ = false;
    std::size_t read_ahead_ = 0;  // 0: as much as the buffer holds
    bool defer_ = true;
    bool pass_through_ = false;
    const StopSignal* stop_ = nullptr;
    // A regular file as it was when opened.
    struct Version {
        uint64_t size = 0;
        int64_t modified_s = 0, modified_ns = 0;
        int64_t changed_s = 0, changed_ns = 0;
        bool operator==(const Version&) const = default;
    };
    static Version version_of(const struct stat& info);
    Version opened_{};
};

// A read given up because the stop signal was raised: the run is ending
// for another reason, which is the one to report.
struct ReadStopped : MediaError {
    using MediaError::MediaError;
};

}  // namespace zanfor::media
