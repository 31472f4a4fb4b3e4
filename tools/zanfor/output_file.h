// SPDX-License-Identifier: BSD-2-Clause
// An output that never leaves a half-written file behind. A regular file is
// written to a temporary file in the same folder and renamed over the target
// only by commit(); until then an existing file keeps its content, and a
// failed or interrupted run removes the temporary file. Standard output
// ("-"), devices and pipes are written directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "input_file.h"

namespace zanfor::cli {

class OutputFile {
public:
    // Refuses a target that is the input itself (same device and inode).
    OutputFile(const std::string& path, const FileIdentity* input);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& name() const { return name_; }
    void write(const uint8_t* data, std::size_t n);
    // Flushes the data to disk and puts the file in place.
    void commit();

private:
    void discard() noexcept;

    std::string name_;
    std::string target_;     // the path renamed over; empty when written directly
    std::string temporary_;  // empty when written directly
    int fd_ = -1;
    bool owns_fd_ = false;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file of the output
// being written before the process ends.
void remove_temporary_output_on_signals();

}  // namespace zanfor::cli
