// SPDX-License-Identifier: BSD-2-Clause
// A run whose output fails while its input has stalled: the tool must not
// wait for the producer. It reports the failure and exits at once, leaving
// nothing behind, while the producer still holds the input open.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "cli_harness.h"

namespace cli_test {
namespace {

struct OutputFailure {
    const char* name;
    const char* output;  // the tool's OUT
    const char* message;
};

void PrintTo(const OutputFailure& failure, std::ostream* os) { *os << failure.name; }

void write_all(int fd, const uint8_t* data, std::size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        ASSERT_GT(done, 0) << std::strerror(errno);
        data += done;
        n -= static_cast<std::size_t>(done);
    }
}

void read_exactly(int fd, std::size_t n) {
    uint8_t block[4096];
    while (n > 0) {
        const ssize_t got = ::read(fd, block, n < sizeof block ? n : sizeof block);
        ASSERT_GT(got, 0) << "the output ended early";
        n -= static_cast<std::size_t>(got);
    }
}

// Where the file-size limit is set: between fork and exec, so a constant.
rlim_t g_size_limit = 0;

void limit_file_size() {
    const rlimit size{g_size_limit, g_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &size);
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
}

void ignore_broken_pipes() { ::signal(SIGPIPE, SIG_IGN); }

class StalledInput : public CliTest, public ::testing::WithParamInterface<OutputFailure> {};

TEST_P(StalledInput, FailedOutputEndsTheRunWhileTheProducerStalls) {
    const OutputFailure& failure = GetParam();
    const bool to_stdout = std::string(failure.output) == "-";
    const Bytes clip = make_y4m("YUV4MPEG2 W352 H288", 352, 288, "420", 3, 9);
    // Where frames 1 and 2 begin (FRAME lines differ in length).
    const std::string text(clip.begin(), clip.end());
    const std::size_t second = text.find("FRAME", text.find("FRAME") + 1);
    const std::size_t third = text.find("FRAME", second + 1);
    const std::size_t stall = third + (clip.size() - third) / 2;

    // The producer's end of the FIFO, held open for the whole test: the
    // input never ends. Its buffer takes every byte sent, so that sending
    // never waits on the tool.
    ASSERT_EQ(::mkfifo(path("stream").c_str(), 0600), 0);
    const int producer = ::open(path("stream").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(producer, 0);
    ASSERT_GE(::fcntl(producer, F_SETPIPE_SZ, 1 << 20), static_cast<int>(clip.size()));
    // The output fails on the second frame: a file may hold only one and a
    // half frames, or the consumer leaves after the first.
    g_size_limit = second + (third - second) / 2;
    const Started tool = start_zanfor({"enhance", "stream", failure.output, "-q", "--threads", "4"},
                                      to_stdout ? ignore_broken_pipes : limit_file_size);
    ASSERT_GT(tool.pid, 0);

    write_all(producer, clip.data(), second);
    if (to_stdout) {
        read_exactly(tool.out, second);
        ::close(tool.out);
    }
    write_all(producer, clip.data() + second, stall - second);
    const auto stalled = std::chrono::steady_clock::now();

    // Standard error ends when the tool exits.
    std::string message;
    bool exited = false;
    while (!exited) {
        const auto waited = std::chrono::steady_clock::now() - stalled;
        const int left = 10000 - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count());
        pollfd wait{tool.err, POLLIN, 0};
        if (left <= 0 || ::poll(&wait, 1, left) == 0) break;
        char block[512];
        const ssize_t got = ::read(tool.err, block, sizeof block);
        if (got > 0) message.append(block, static_cast<std::size_t>(got));
        exited = got == 0;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stalled).count();
    if (!exited) ::kill(tool.pid, SIGKILL);
    int status = 0;
    ::waitpid(tool.pid, &status, 0);
    ::close(tool.err);
    if (!to_stdout) ::close(tool.out);
    ::close(producer);

    ASSERT_TRUE(exited) << "still running 10 s after its output failed; printed: " << message;
    RecordProperty("seconds_to_exit", std::to_string(seconds));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(message, std::string("zanfor: ") + failure.message + "\n");
    EXPECT_EQ(listing(), std::vector<std::string>{"stream"});
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, StalledInput,
    ::testing::Values(OutputFailure{"FileSizeLimit", "out.y4m", "out.y4m: write error: File too large"},
                      OutputFailure{"ConsumerLeft", "-", "standard output: write error: Broken pipe"}),
    [](const ::testing::TestParamInfo<OutputFailure>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace cli_test
