// SPDX-License-Identifier: BSD-2-Clause
// An output that never leaves a half-written file behind. A regular file is
// written to an unnamed file in the target's folder (O_TMPFILE), which gets
// its name only in commit(); killed at any moment, even by SIGKILL, the run
// leaves nothing. Where the file system cannot make unnamed files, a hidden
// named temporary file is used instead, renamed over the target by commit()
// and removed by a failed run or by remove_temporary_output(). Either way an
// existing file keeps its content until commit(). Standard output ("-"),
// devices and pipes are written directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame.h"
#include "input_file.h"

namespace zanfor::media {

class OutputFile {
public:
    // Refuses a target that is the input itself (same device and inode) and
    // a terminal as standard output.
    OutputFile(const std::string& path, const FileIdentity* input);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& name() const { return name_; }
    void write(const uint8_t* data, std::size_t n);
    // The frame's bytes, then the bytes it left in the input file, copied
    // inside the kernel into a file or a device (copy_file_range, splice),
    // through this process into a pipe or a socket. Fails, naming the
    // input, when it has changed since it was opened.
    void write(const Frame& frame);
    // Whether a run that fails leaves nothing: a named file is written to a
    // temporary one; standard output, devices and pipes are written directly.
    bool discarded_on_failure() const { return !target_.empty(); }
    // Whether seek works: a regular file, or the temporary one made for it.
    bool seekable() const { return sink_ == Sink::kFile; }
    // Moves the write position (lseek's whence), for containers that fill
    // in sizes after their data; returns the new position.
    uint64_t seek(int64_t offset, int whence);
    // Flushes the data to disk and puts the file in place.
    void commit();
    // Whether the output is being written to a named temporary file.
    bool has_named_temporary() const { return !temporary_.empty(); }

private:
    void open_temporary(mode_t mode);
    void copy_from_file(const Frame& frame);
    std::size_t copy_in_kernel(int in, uint64_t& offset, std::size_t n);
    void give_name();
    void discard() noexcept;

    std::string name_;
    std::string target_;     // the path put in place; empty when written directly
    std::string temporary_;  // the named temporary file, if one is used
    bool unnamed_ = false;   // written to an O_TMPFILE file
    int fd_ = -1;
    bool owns_fd_ = false;
    enum class Sink { kFile, kPipe, kDevice, kOther };
    static Sink sink_of(int fd);  // a pipe is also given a large buffer
    Sink sink_ = Sink::kOther;
    bool kernel_copy_ = true;  // until the system refuses it once
    int relay_[2] = {-1, -1};  // a pipe between the input file and a device
};

// Removes the named temporary file of the output being written, if any.
// Async-signal-safe: for handlers of signals that end the process.
void remove_temporary_output() noexcept;

}  // namespace zanfor::media
