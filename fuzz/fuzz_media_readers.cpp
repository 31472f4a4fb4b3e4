// SPDX-License-Identifier: BSD-2-Clause
// The zanfor tool's input readers on arbitrary bytes: format detection, the
// Y4M stream header and frames, PGM and raw planar YUV, each read through
// the tool's own InputFile from a regular file (a memfd) or from a pipe.
//
// Input: a flags byte, then (raw YUV only) two size bytes, then the file.
//   bit 0     read from a pipe instead of a regular file
//   bit 1     raw planar YUV instead of detecting the format
//   bits 2-3  raw chroma: 4:2:0, 4:2:2, 4:4:4, grey
//   raw size  width 170 + byte % 24, height 140 + byte % 16, so that odd and
//             too-small sizes come up as well as accepted ones
//
// Any input may be refused, but only with MediaError. A frame that is read
// must have the header's geometry and be the next bytes of the input, and
// writing the frames back with the reader's own writer must give the input
// again (for PGM, the samples after a header written afresh).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frame.h"
#include "input_file.h"
#include "input_format.h"
#include "output_file.h"
#include "netpbm.h"
#include "png_picture.h"
#include "raw_yuv.h"
#include "media_error.h"
#include "y4m_stream.h"
#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"
#include "zanfor_stream.h"

namespace {

using namespace zanfor::media;

constexpr uint8_t kFromPipe = 0x01;
constexpr uint8_t kRaw = 0x02;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_media_readers: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

void write_all(int fd, std::span<const uint8_t> data) {
    while (!data.empty()) {
        const ssize_t done = ::write(fd, data.data(), data.size());
        if (done <= 0) fail("cannot write the input");
        data = data.subspan(static_cast<std::size_t>(done));
    }
}

// A pipe that holds capacity bytes, so that neither end has to wait.
bool make_pipe(Descriptor& read_end, Descriptor& write_end, std::size_t capacity) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) fail("cannot create a pipe");
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
    const int got = ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(capacity < 4096 ? 4096 : capacity));
    return got >= 0 && static_cast<std::size_t>(got) >= capacity;
}

std::vector<uint8_t> read_all(int fd) {
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) fail("cannot read the output back");
        if (got == 0) return data;
        data.insert(data.end(), chunk, chunk + got);
    }
}

// The input as the tool opens it, by a path: one naming a memfd or a pipe.
// Null when the input is larger than a pipe holds.
std::unique_ptr<InputFile> open_input(std::span<const uint8_t> data, bool from_pipe) {
    if (from_pipe) {
        Descriptor read_end, write_end;
        if (!make_pipe(read_end, write_end, data.size())) return nullptr;
        write_all(write_end.get(), data);
        // Opened while the writing end exists, as opening a pipe's path
        // otherwise waits for a writer.
        return std::make_unique<InputFile>(read_end.path());
    }
    Descriptor memory(::memfd_create("fuzz_media_readers", MFD_CLOEXEC));
    if (memory.get() < 0) fail("cannot create a memfd");
    write_all(memory.get(), data);
    return std::make_unique<InputFile>(memory.path());
}

std::unique_ptr<FrameInput> open_reader(InputFile& file, uint8_t flags, std::span<const uint8_t> raw_size) {
    if (flags & kRaw) {
        constexpr ChromaLayout kLayouts[] = {ChromaLayout::k420,  ChromaLayout::k422, ChromaLayout::k444,
                                             ChromaLayout::kMono, ChromaLayout::k411, ChromaLayout::k444Alpha};
        // The top bit of the size's first byte: 10-bit words, P010's way
        // when the second's is set too.
        const bool deep = (raw_size[0] & 0x80) != 0;
        const FrameGeometry geometry{170u + raw_size[0] % 24u, 140u + raw_size[1] % 16u,
                                     kLayouts[((flags >> 2) & 7) % 6], deep ? 10u : 8u,
                                     deep && (raw_size[1] & 0x80) != 0};
        return std::make_unique<RawYuvInput>(file, geometry, SampleRange::kUnknown);
    }
    switch (detect_input_format(file.peek(kFormatHeadBytes), file.name())) {
        case InputFormat::kY4m: return std::make_unique<Y4mInput>(file);
        case InputFormat::kNetpbm: return std::make_unique<NetpbmInput>(file);
        case InputFormat::kPng: return std::make_unique<PngInput>(file);
    }
    return nullptr;
}

// What each reader's frames must be: which bytes of the input they hold.
struct Expected {
    std::size_t stored_bytes = 0;  // bytes of one frame in Frame::bytes, FRAME line aside
    std::size_t consumed = 0;      // input bytes accounted for so far
};

void run(std::span<const uint8_t> file_bytes, uint8_t flags, std::span<const uint8_t> raw_size) {
    const std::unique_ptr<InputFile> input = open_input(file_bytes, flags & kFromPipe);
    if (!input) return;
    InputFile& file = *input;
    const std::unique_ptr<FrameInput> reader = open_reader(file, flags, raw_size);
    if (!reader) return;

    FrameGeometry geometry = reader->geometry();
    const auto* y4m = dynamic_cast<const Y4mInput*>(reader.get());
    const auto* netpbm = dynamic_cast<const NetpbmInput*>(reader.get());
    const bool png = dynamic_cast<const PngInput*>(reader.get()) != nullptr;
    const bool picture = netpbm || png;
    const std::size_t channels = netpbm && std::string(netpbm->format_name()) == "PPM" ? 3 : 1;
    const auto check_accepted = [](const FrameGeometry& g) {
        check(g.width >= ENHANCE_MIN_WIDTH && g.width <= ZANFOR_STREAM_MAX_WIDTH && g.height >= ENHANCE_MIN_HEIGHT &&
                  g.height <= ZANFOR_STREAM_MAX_HEIGHT,
              "an accepted frame size is outside the stream layer's range");
        check(g.bits >= ZANFOR_STREAM_MIN_BITS && g.bits <= ZANFOR_STREAM_MAX_BITS,
              "an accepted depth is outside 8 to 16 bits");
    };
    check_accepted(geometry);
    if (picture) check(geometry.chroma == ChromaLayout::kMono, "a picture has chroma planes");

    Expected expected;
    expected.stored_bytes = netpbm ? geometry.luma_bytes() * channels : geometry.frame_bytes();
    if (y4m) {
        const std::string& line = y4m->header().line;
        check(line.size() <= file_bytes.size() && std::memcmp(line.data(), file_bytes.data(), line.size()) == 0,
              "the Y4M header line is not the input's first line");
        expected.consumed = line.size();
    }

    // The writer's output goes to a pipe that holds all of it; the few
    // inputs too large for one are only read. A pipe stores each write from
    // a fresh page unless it fits the last one, so up to a page a write is
    // lost; every write but a header is a plane of at least 176x144 bytes,
    // so twice the input is ample.
    Descriptor output_read, output_write;
    std::optional<OutputFile> output;
    std::unique_ptr<FrameOutput> writer;
    if (!png && make_pipe(output_read, output_write, 2 * file_bytes.size() + 16384)) {
        output.emplace(output_write.path(), &file.identity());
        writer = reader->make_output(*output);
    }

    Frame frame;
    uint64_t frames = 0;
    std::size_t first_frame_line = 0;
    bool equal_frame_lines = true;
    bool joined = false;  // a second stream header came
    while (reader->read(frame)) {
        complete_frame(frame);
        check(frame.deferred.count == 0, "deferred bytes left after complete_frame");
        check(frame.number == frames, "frames are numbered out of order");
        if (frame.starts_stream) {
            // Y4M streams joined: the new header's size and layout from here on.
            check(y4m != nullptr, "a frame of a format without stream headers starts a stream");
            geometry = reader->geometry();
            check_accepted(geometry);
            joined = true;
            expected.stored_bytes = geometry.frame_bytes();
        }
        check(frame.width == geometry.width && frame.height == geometry.height, "a frame's size is not the header's");
        if (png) {
            // Decoded samples: only their amount can be checked here.
            const std::size_t per_pixel = frame.bytes.size() / geometry.luma_bytes();
            check(frame.bytes.size() % geometry.luma_bytes() == 0 && per_pixel >= 1 && per_pixel <= 4,
                  "a PNG picture has the wrong number of samples");
            check(frame.luma_derived == (per_pixel != 1), "a PNG picture's luma is not where its samples say");
            check(!reader->read(frame), "a PNG input gave a second picture");
            return;
        }
        check(frame.luma_derived == (channels == 3), "a picture's luma is not where its samples say");
        check(frame.bytes.size() == frame.luma_offset + expected.stored_bytes, "a frame's planes have the wrong size");
        check(frame.traits.bits == geometry.bits, "a frame's depth is not the header's");
        check(geometry.bits == 8 || (frame.luma_offset % 2 == 0 && frame.start <= 1),
              "the words of a deeper frame's luma do not start at an even byte");
        if (y4m) {
            if (frames == 0) first_frame_line = frame.luma_offset - frame.start;
            equal_frame_lines = equal_frame_lines && frame.luma_offset - frame.start == first_frame_line;
        } else {
            check(frame.luma_offset == 0, "a frame without a FRAME line has its luma elsewhere");
        }
        if (netpbm) {
            check(frame.bytes.size() <= file_bytes.size(), "a netpbm picture is larger than its file");
            expected.consumed = file_bytes.size() - frame.bytes.size();
        }
        const std::size_t stored = frame.bytes.size() - frame.start;
        check(expected.consumed + stored <= file_bytes.size() &&
                  std::memcmp(frame.bytes.data() + frame.start, file_bytes.data() + expected.consumed, stored) == 0,
              "a frame is not the next bytes of the input");
        expected.consumed += stored;
        if (writer) writer->write(frame);
        ++frames;
        // A regular file's size tells the count, unless the first frame
        // already began another stream (a stream of no frames joined
        // before it), whose header the size cannot account for.
        if (frames == 1 && file.positional() && !joined) {
            const auto count = reader->frame_count();
            check(count.has_value(), "no frame count for a regular file");
        }
    }
    check(expected.consumed == file_bytes.size(), "the input has bytes that no frame took");
    if (file.positional() && frames > 0 && (!y4m || (equal_frame_lines && !joined)))
        check(reader->frame_count() == frames, "the frame count is not the number of frames read");

    if (!writer) return;
    writer->finish();
    output.reset();
    output_write.reset();
    const std::vector<uint8_t> written = read_all(output_read.get());
    if (netpbm) {
        const std::string header = std::string(channels == 3 ? "P6" : "P5") + "\n" + std::to_string(geometry.width) +
                                   " " + std::to_string(geometry.height) + "\n255\n";
        const std::size_t samples = geometry.luma_bytes() * channels;
        check(written.size() == header.size() + samples && std::memcmp(written.data(), header.data(), header.size()) == 0,
              "the netpbm writer's header is not the picture's");
        check(std::memcmp(written.data() + header.size(), file_bytes.data() + file_bytes.size() - samples, samples) == 0,
              "the netpbm writer changed the samples");
    } else {
        check(written.size() == file_bytes.size() && std::memcmp(written.data(), file_bytes.data(), written.size()) == 0,
              "writing the frames back does not give the input");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    std::span<const uint8_t> rest(data + 1, size - 1);
    std::span<const uint8_t> raw_size;
    if (flags & kRaw) {
        if (rest.size() < 2) return 0;
        raw_size = rest.first(2);
        rest = rest.subspan(2);
    }
    try {
        run(rest, flags, raw_size);
    } catch (const MediaError&) {
        // A refusal with the tool's own message: the expected way to fail.
    }
    return 0;
}
