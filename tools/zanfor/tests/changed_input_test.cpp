// SPDX-License-Identifier: BSD-2-Clause
// An input file rewritten in place while the tool reads it. The tool reads
// a frame's luma when it reads the frame, but copies the chroma from the
// file only when it writes the frame; a consumer that reads slowly holds
// frames between the two. The run must fail naming the file rather than
// mix the luma of one version with the chroma of the other unnoticed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "cli_harness.h"

namespace cli_test {
namespace {

constexpr uint32_t kWidth = 352, kHeight = 288;

Bytes read_until_end(int fd, std::size_t most) {
    Bytes bytes;
    uint8_t block[65536];
    while (bytes.size() < most) {
        const ssize_t got = ::read(fd, block, std::min(sizeof block, most - bytes.size()));
        if (got <= 0) break;
        bytes.insert(bytes.end(), block, block + got);
    }
    return bytes;
}

// The frames of a Y4M stream: where each one's planes begin; a frame cut
// short at the end is left out.
std::vector<std::size_t> frame_starts(const Bytes& y4m, std::size_t frame_bytes) {
    std::vector<std::size_t> starts;
    auto at = std::find(y4m.begin(), y4m.end(), '\n');
    while (at != y4m.end()) {
        at = std::find(at + 1, y4m.end(), '\n');  // the end of a FRAME line
        if (at == y4m.end() || static_cast<std::size_t>(y4m.end() - at) <= frame_bytes) break;
        starts.push_back(static_cast<std::size_t>(at - y4m.begin()) + 1);
        at += static_cast<std::ptrdiff_t>(frame_bytes);
    }
    return starts;
}

TEST_F(CliTest, InputRewrittenDuringTheRunFailsNamingIt) {
    // Two versions of one clip, alike in size and FRAME lines, different in
    // every plane; more frames than the output pipe holds.
    const uint32_t frames = 16;
    const std::string header = "YUV4MPEG2 W352 H288";
    const Bytes versions[2] = {make_y4m(header, kWidth, kHeight, "420", frames, 1),
                               make_y4m(header, kWidth, kHeight, "420", frames, 101)};
    ASSERT_EQ(versions[0].size(), versions[1].size());
    const PlaneSizes sizes = plane_sizes(kWidth, kHeight, "420");
    write_file(path("in.y4m"), versions[0]);

    const Started tool = start_zanfor({"enhance", "in.y4m", "-", "-q", "--threads", "2", "--range", "full"});
    ASSERT_GT(tool.pid, 0);
    // The consumer takes the first frame, and the tool fills the pipe behind
    // it; then the file is rewritten in place and the rest is read.
    Bytes out = read_until_end(tool.out, frame_starts(versions[0], sizes.frame())[0] + sizes.frame());
    const int rewrite = ::open(path("in.y4m").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(rewrite, 0);
    ASSERT_EQ(::pwrite(rewrite, versions[1].data(), versions[1].size(), 0),
              static_cast<ssize_t>(versions[1].size()));
    ::close(rewrite);
    const Bytes rest = read_until_end(tool.out, versions[0].size());
    out.insert(out.end(), rest.begin(), rest.end());
    const Bytes err = read_until_end(tool.err, 4096);
    int status = 0;
    ::waitpid(tool.pid, &status, 0);
    ::close(tool.out);
    ::close(tool.err);

    ASSERT_LT(out.size(), versions[0].size()) << "the whole clip went out";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    const std::string message(err.begin(), err.end());
    EXPECT_EQ(message.rfind("zanfor: in.y4m: the file changed while it was read", 0), 0u) << message;
    EXPECT_NE(message.find("; the output would mix two versions of it\n"), std::string::npos) << message;

    // What went out before the failure: whole frames, each of one version,
    // the first of the old one; only the frame being written when the
    // change was found may mix them.
    const std::vector<std::size_t> starts = frame_starts(out, sizes.frame());
    const std::vector<std::size_t> in_starts = frame_starts(versions[0], sizes.frame());
    ASSERT_FALSE(starts.empty());
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        int luma_version = -1, chroma_version = -1;
        for (int v = 0; v < 2; ++v) {
            const uint8_t* planes = versions[v].data() + in_starts[i];
            const Bytes luma = tool_enhanced(planes, kWidth, kHeight, 2, 5);
            if (std::equal(luma.begin(), luma.end(), out.begin() + static_cast<std::ptrdiff_t>(starts[i])))
                luma_version = v;
            if (std::memcmp(planes + sizes.luma, out.data() + starts[i] + sizes.luma, 2 * sizes.chroma) == 0)
                chroma_version = v;
        }
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_NE(luma_version, -1);
        EXPECT_EQ(luma_version, chroma_version);
        if (i == 0) {
            EXPECT_EQ(luma_version, 0);
        }
    }
}

}  // namespace
}  // namespace cli_test
