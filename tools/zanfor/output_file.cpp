// SPDX-License-Identifier: BSD-2-Clause
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "printable_text.h"
#include "tool_error.h"

namespace zanfor::cli {
namespace {

// The temporary file of the output being written, for the signal handler;
// one output at a time is written by a command.
char g_temporary_path[PATH_MAX + 64];
// The handler may interrupt at any instruction, hence this type. The flag is set only after the
// path is complete, so the handler does not unlink a half-copied name.
volatile std::sig_atomic_t g_have_temporary = 0;

void remember_temporary(const std::string& path) {
    // A path needs room for its terminating zero too. One that does not fit is not remembered, and
    // only discard removes its file.
    if (path.size() >= sizeof g_temporary_path) return;
    std::memcpy(g_temporary_path, path.c_str(), path.size() + 1);
    g_have_temporary = 1;
}

void forget_temporary() { g_have_temporary = 0; }

// Calls only functions that POSIX allows in a signal handler. Restoring the default action and
// raising again lets the parent see that the signal ended the process.
extern "C" void on_fatal_signal(int signal_number) {
    if (g_have_temporary) ::unlink(g_temporary_path);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Gives "." for out.png, "/" for /out.png and "/a" for /a/out.png.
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

void remove_temporary_output_on_signals() {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the parent set to be ignored (nohup, background jobs) stays ignored.
        if (std::signal(signal_number, on_fatal_signal) == SIG_IGN) std::signal(signal_number, SIG_IGN);
    }
}

OutputFile::OutputFile(const std::string& path, const FileIdentity* input) {
    // Device and inode identify a file whatever name or link leads to it. This also catches
    // standard output redirected onto the input.
    const auto refuse_if_input = [&](const struct stat& info, const std::string& shown) {
        if (input && input->regular && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_dev) == input->device &&
            static_cast<uint64_t>(info.st_ino) == input->inode) {
            throw ToolError(shown + ": is the input file; write the output to another file");
        }
    };

    struct stat info {};
    if (path == "-") {
        name_ = "standard output";
        // owns_fd_ stays false and temporary_ empty, so discard leaves standard output open and
        // commit has nothing to do.
        fd_ = STDOUT_FILENO;
        if (::isatty(fd_) == 1)
            throw ToolError("standard output is a terminal; redirect it to a file or a pipe");
        if (::fstat(fd_, &info) == 0) refuse_if_input(info, name_);
        return;
    }
    name_ = printable(path);
    target_ = path;
    mode_t mode = 0;
    if (::stat(path.c_str(), &info) == 0) {
        refuse_if_input(info, name_);
        if (S_ISDIR(info.st_mode)) throw ToolError(name_ + ": is a directory");
        if (!S_ISREG(info.st_mode)) {
            // A device or a pipe: nothing to replace, write it as it comes.
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0) throw ToolError(name_ + ": cannot open for writing: " + std::strerror(errno));
            owns_fd_ = true;
            target_.clear();
            return;
        }
        // Replace what a symbolic link points to, not the link.
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target_ = resolved;
            std::free(resolved);
        }
        // mkstemp creates its file for the owner only, so the permissions of the replaced file are
        // carried over by the fchmod below.
        mode = info.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // a new file 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // The same folder means the same file system, which rename needs to replace the target in one
    // step. For /a/out.png the pattern is /a/.out.png.zanfor-XXXXXX, and mkstemp writes the real
    // name over the X's.
    std::string pattern = folder_of(target_) + "/." + leaf_of(target_) + ".zanfor-XXXXXX";
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) throw ToolError(name_ + ": cannot create a file in " + folder_of(target_) + ": " + std::strerror(errno));
    owns_fd_ = true;
    temporary_ = pattern;
    remember_temporary(temporary_);
    ::fchmod(fd_, mode);
}

OutputFile::~OutputFile() { discard(); }

// May run after commit or twice, since each part clears its own mark. The path is forgotten only
// after unlink, so a signal in between still finds it.
void OutputFile::discard() noexcept {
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

// One call may take fewer bytes than asked, so the loop goes on from where it stopped. EINTR means
// nothing was written and the call is repeated.
void OutputFile::write(const uint8_t* data, std::size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd_, data, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            throw ToolError(name_ + ": write error: " + std::strerror(errno));
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
}

void OutputFile::commit() {
    if (temporary_.empty()) {
        if (owns_fd_) {
            const int result = ::close(fd_);
            // Cleared before the result is looked at, so that discard does not close the
            // descriptor number a second time.
            owns_fd_ = false;
            if (result != 0) throw ToolError(name_ + ": write error: " + std::strerror(errno));
        }
        return;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content. A failure up to the rename throws with temporary_ still set, and the
    // destructor removes the file.
    if (::fsync(fd_) != 0) throw ToolError(name_ + ": cannot flush to disk: " + std::strerror(errno));
    const int closed = ::close(fd_);
    owns_fd_ = false;
    if (closed != 0) throw ToolError(name_ + ": write error: " + std::strerror(errno));
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw ToolError(name_ + ": cannot put the output in place: " + std::strerror(errno));
    // After the rename the temporary name is gone, so neither the handler nor discard should try
    // to unlink it.
    forget_temporary();
    temporary_.clear();
}

}  // namespace zanfor::cli
