// SPDX-License-Identifier: BSD-2-Clause
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <random>

#include "printable_text.h"
#include "media_error.h"

namespace zanfor::media {
namespace {

// The temporary file of the output being written, for the signal handler;
// one output at a time is written by a command.
char g_temporary_path[PATH_MAX + 64];
volatile std::sig_atomic_t g_have_temporary = 0;

void remember_temporary(const std::string& path) {
    if (path.size() >= sizeof g_temporary_path) return;
    std::memcpy(g_temporary_path, path.c_str(), path.size() + 1);
    g_have_temporary = 1;
}

void forget_temporary() { g_have_temporary = 0; }

// Fewer, larger writes into a pipe; Linux allows up to
// /proc/sys/fs/pipe-max-size (1 MiB by default) without privileges.
void enlarge_pipe(int fd) {
#ifdef F_SETPIPE_SZ
    ::fcntl(fd, F_SETPIPE_SZ, 1024 * 1024);  // a hint: fine if refused
#else
    (void)fd;
#endif
}

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leaf_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void remove_temporary_output() noexcept {
    if (g_have_temporary) ::unlink(g_temporary_path);
}

OutputFile::Sink OutputFile::sink_of(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Sink::kOther;
    if (S_ISREG(info.st_mode)) return Sink::kFile;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return Sink::kDevice;
    if (!S_ISFIFO(info.st_mode)) return Sink::kOther;
    enlarge_pipe(fd);
    return Sink::kPipe;
}

OutputFile::OutputFile(const std::string& path, const FileIdentity* input) {
    const auto refuse_if_input = [&](const struct stat& info, const std::string& shown) {
        if (input && input->regular && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_dev) == input->device &&
            static_cast<uint64_t>(info.st_ino) == input->inode) {
            throw MediaError(shown + ": is the input file; write the output to another file");
        }
    };

    struct stat info {};
    if (path == "-") {
        name_ = "standard output";
        fd_ = STDOUT_FILENO;
        if (::isatty(fd_) == 1)
            throw MediaError("standard output is a terminal; redirect it to a file or a pipe");
        if (::fstat(fd_, &info) == 0) refuse_if_input(info, name_);
        sink_ = sink_of(fd_);
        return;
    }
    name_ = printable(path);
    target_ = path;
    mode_t mode = 0;
    if (::stat(path.c_str(), &info) == 0) {
        refuse_if_input(info, name_);
        if (S_ISDIR(info.st_mode)) throw MediaError(name_ + ": is a directory");
        if (!S_ISREG(info.st_mode)) {
            // A device or a pipe: nothing to replace, write it as it comes.
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0) throw MediaError(name_ + ": cannot open for writing: " + system_error_text(errno));
            owns_fd_ = true;
            target_.clear();
            sink_ = sink_of(fd_);
            return;
        }
        // Replace what a symbolic link points to, not the link.
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target_ = resolved;
            std::free(resolved);
        }
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    open_temporary(mode);
}

void OutputFile::open_temporary(mode_t mode) {
    const std::string folder = folder_of(target_);
    sink_ = Sink::kFile;
#ifdef O_TMPFILE
    // The unnamed file is named through /proc/self/fd; without /proc it
    // could not be, so the named temporary file is used from the start.
    if (::access("/proc/self/fd", X_OK) == 0)
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) {
        owns_fd_ = true;
        unnamed_ = true;
        ::fchmod(fd_, mode);  // the mode exactly, whatever the umask
        return;
    }
#endif
    std::string pattern = folder + "/." + leaf_of(target_) + ".zanfor-XXXXXX";
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) throw MediaError(name_ + ": cannot create a file in " + printable(folder) + ": " + system_error_text(errno));
    owns_fd_ = true;
    temporary_ = pattern;
    remember_temporary(temporary_);
    ::fchmod(fd_, mode);
}

// Links the unnamed file into its folder: straight to the target when there
// is none (linkat never replaces), otherwise to a fresh hidden name that is
// then renamed over the target.
void OutputFile::give_name() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno != EEXIST) throw MediaError(name_ + ": cannot put the output in place: " + system_error_text(errno));
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        const std::string temporary = folder_of(target_) + "/." + leaf_of(target_) + ".zanfor-" + suffix;
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            throw MediaError(name_ + ": cannot put the output in place: " + system_error_text(errno));
        }
        temporary_ = temporary;
        remember_temporary(temporary_);
        return;
    }
    throw MediaError(name_ + ": cannot put the output in place: no free temporary name");
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() noexcept {
    for (int& end : relay_) {
        if (end >= 0) ::close(end);
        end = -1;
    }
    if (owns_fd_) {
        ::close(fd_);
        owns_fd_ = false;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        forget_temporary();
        temporary_.clear();
    }
}

void OutputFile::write(const Frame& frame) {
    write(frame.bytes.data() + frame.start, frame.bytes.size() - frame.start);
    if (frame.tail.count > 0) copy_from_file(frame);
}

// One step of a copy from a file to the output without passing through
// this process: 0 when the kernel cannot do it for these two files.
std::size_t OutputFile::copy_in_kernel(int in, uint64_t& offset, std::size_t n) {
    for (;;) {
        auto at = static_cast<loff_t>(offset);
        ssize_t done = -1;
        if (sink_ == Sink::kFile) {
            done = ::copy_file_range(in, &at, fd_, nullptr, n, 0);
        } else {
            // Devices such as /dev/null take pages from a pipe.
            if (relay_[0] < 0) {
                if (::pipe2(relay_, O_CLOEXEC) != 0) return 0;
                enlarge_pipe(relay_[1]);
            }
            done = ::splice(in, &at, relay_[1], nullptr, n, SPLICE_F_MOVE);
            for (ssize_t left = done; left > 0;) {
                const ssize_t out = ::splice(relay_[0], nullptr, fd_, nullptr, static_cast<std::size_t>(left), SPLICE_F_MOVE);
                if (out < 0 && errno == EINTR) continue;
                if (out <= 0) throw MediaError(name_ + ": write error: " + system_error_text(out < 0 ? errno : EIO));
                left -= out;
            }
        }
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 && (errno == EINVAL || errno == ENOSYS || errno == EXDEV || errno == EOPNOTSUPP || errno == EBADF))
            return 0;
        if (done < 0) throw MediaError(name_ + ": write error: " + system_error_text(errno));
        offset = static_cast<uint64_t>(at);
        return static_cast<std::size_t>(done);
    }
}

void OutputFile::copy_from_file(const Frame& frame) {
    const InputFile& source = *frame.tail.source;
    // The frame's other bytes were read earlier; these must be of the same
    // version of the file (a change during the copy is found at the next
    // frame's copy or at the end of the run).
    source.check_unchanged(" (frame " + std::to_string(frame.number) + ")");
    uint64_t offset = frame.tail.offset;
    std::size_t left = frame.tail.count;
    const auto truncated = [&] {
        return MediaError(source.name() + ": frame " + std::to_string(frame.number) +
                          ": truncated frame: the file became shorter while it was read");
    };
    // Only a file or a device takes the bytes at once. Spliced into a pipe
    // or a socket, the input's page-cache pages themselves wait there until
    // the consumer reads them, and a rewrite of the input in between would
    // still change them; those get copies.
    while (left > 0 && kernel_copy_ && (sink_ == Sink::kFile || sink_ == Sink::kDevice)) {
        const std::size_t done = copy_in_kernel(source.descriptor(), offset, left);
        if (done == 0) {
            // Either the end of the file or no kernel copy between these two.
            uint8_t probe = 0;
            if (source.read_at(&probe, 1, offset) == 0) throw truncated();
            kernel_copy_ = false;
            break;
        }
        left -= done;
    }
    std::vector<uint8_t> buffer(left < 1024 * 1024 ? left : 1024 * 1024);
    while (left > 0) {
        const std::size_t want = left < buffer.size() ? left : buffer.size();
        const std::size_t got = source.read_at(buffer.data(), want, offset);
        if (got < want) throw truncated();
        write(buffer.data(), got);
        offset += got;
        left -= got;
    }
}

void OutputFile::write(const uint8_t* data, std::size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd_, data, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            throw MediaError(name_ + ": write error: " + system_error_text(errno));
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
}

uint64_t OutputFile::seek(int64_t offset, int whence) {
    const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (position < 0) throw MediaError(name_ + ": cannot seek: " + system_error_text(errno));
    return static_cast<uint64_t>(position);
}

void OutputFile::commit() {
    if (target_.empty()) {
        if (owns_fd_) {
            const int result = ::close(fd_);
            owns_fd_ = false;
            if (result != 0) throw MediaError(name_ + ": write error: " + system_error_text(errno));
        }
        return;
    }
    if (::fsync(fd_) != 0) throw MediaError(name_ + ": cannot flush to disk: " + system_error_text(errno));
    if (unnamed_) give_name();
    const int closed = ::close(fd_);
    owns_fd_ = false;
    if (closed != 0) throw MediaError(name_ + ": write error: " + system_error_text(errno));
    if (!temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw MediaError(name_ + ": cannot put the output in place: " + system_error_text(errno));
    forget_temporary();
    temporary_.clear();
    target_.clear();
}

}  // namespace zanfor::media
