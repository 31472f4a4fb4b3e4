// SPDX-License-Identifier: BSD-2-Clause
// One frame or picture as it moves through the tool, and the two ends that
// produce and consume frames in a container's own format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "frame_geometry.h"

namespace zanfor::media {

class InputFile;
class OutputFile;

// Bytes of a frame still to be read from a regular file by position, so
// that a worker thread can copy them in rather than the reading thread.
struct DeferredRead {
    const InputFile* source = nullptr;
    uint64_t offset = 0;    // where in the file they begin
    std::size_t at = 0;     // where in Frame::bytes they go
    std::size_t count = 0;  // 0: nothing is deferred
};

// Bytes at the end of a frame that are never changed and were left in the
// input file: the writer copies them from file to output, after
// Frame::bytes (inside the kernel where the output is a file or a device).
struct PassedThrough {
    const InputFile* source = nullptr;
    uint64_t offset = 0;    // where in the file they begin
    std::size_t count = 0;  // 0: the whole frame is in Frame::bytes
};

// How a frame's samples are to be read, as far as its input says (a
// container's decoder says so frame by frame), for the stream layer.
enum class SampleRange { kUnknown, kFull, kLimited };
struct SampleTraits {
    uint32_t bits = 8;          // bits per luma sample; above 8 each takes two bytes, little-endian
    bool high_aligned = false;  // the bits are the top ones of their word (P010)
    SampleRange range = SampleRange::kUnknown;
    bool interlaced = false;
    bool top_field_first = false;
};

struct Frame {
    uint64_t number = 0;          // 0 for the first frame
    std::vector<uint8_t> bytes;   // the frame as stored: a Y4M FRAME line and planes, raw planes, picture samples
    std::size_t start = 0;        // where the stored frame begins in bytes: before it, padding that aligns the luma
    std::size_t luma_offset = 0;  // where the luma plane starts in bytes, when it is stored there
    uint32_t width = 0;
    uint32_t height = 0;
    // Pictures whose luma is not stored as a plane in the machine's order
    // (RGB, grey with alpha, 16-bit PNG) carry it here, derived from bytes;
    // the writer applies the change.
    bool luma_derived = false;
    std::vector<uint8_t> derived_luma;
    DeferredRead deferred;
    PassedThrough tail;
    SampleTraits traits;
    // The first frame of another stream joined to the one before (a Y4M
    // stream header after a frame): a new scene, perhaps of another size.
    bool starts_stream = false;

    uint8_t* luma() { return luma_derived ? derived_luma.data() : bytes.data() + luma_offset; }
    const uint8_t* luma() const { return luma_derived ? derived_luma.data() : bytes.data() + luma_offset; }
    uint32_t luma_stride() const { return traits.bits > 8 ? 2 * width : width; }
};

// Reads the deferred bytes of a frame, if any; throws MediaError, naming the
// file and the frame, when the file has become shorter.
void complete_frame(Frame& frame);

class FrameOutput {
public:
    virtual ~FrameOutput() = default;
    virtual void write(Frame& frame) = 0;
    // Everything after the last frame, then commits the file.
    virtual void finish() = 0;
    // After a failure, on an output that cannot be taken back (a pipe):
    // whatever makes the frames written so far whole. A file is left to be
    // discarded.
    virtual void end_after_failure() noexcept {}
};

class FrameInput {
public:
    virtual ~FrameInput() = default;
    // Fills frame with the next frame; false after the last one.
    virtual bool read(Frame& frame) = 0;
    // The number of frames, when the size of the input tells it; asked
    // after the first frame has been read.
    virtual std::optional<uint64_t> frame_count() const = 0;
    virtual FrameGeometry geometry() const = 0;
    // A writer of the same format, for the enhanced frames.
    virtual std::unique_ptr<FrameOutput> make_output(OutputFile& file) const = 0;
    // "Y4M", "PNG" and so on.
    virtual const char* format_name() const = 0;
    // The time of the frame read last, in seconds, when the input says.
    virtual std::optional<double> time_of_last_frame() const { return std::nullopt; }
};

}  // namespace zanfor::media
