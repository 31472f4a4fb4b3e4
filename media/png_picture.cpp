// SPDX-License-Identifier: BSD-2-Clause
#include "png_picture.h"

#include "output_file.h"
#include "png_codec.h"
#include "rgb_luma.h"
#include "media_error.h"

namespace zanfor::media {

// Turns a PNG file into a single frame and such a frame back into a PNG. The whole picture is
// decoded in the constructor, with the size checked from inside the decoder, so a bad file fails
// before read() is called. read() then gives the pixels away once, adding a luma plane if there is
// more than one channel, and the output applies that luma, encodes and writes, with finish()
// needed to commit.
PngInput::PngInput(InputFile& file) : file_(file) {
    const std::string& name = file_.name();
    PngPixels picture = decode_png([&](uint8_t* out, std::size_t n) { return file_.read(out, n); }, name,
                                   [&](uint32_t width, uint32_t height) {
                                       check_geometry({width, height, ChromaLayout::kMono}, name);
                                   });
    // Extra bytes can be in two places: in the last block already taken from the file, or still
    // unread in it. A small file fits in one block, so the peek alone would miss them.
    if (picture.data_after_end || !file_.peek(1).empty())
        throw MediaError(name + ": unexpected data after the picture");
    width_ = picture.width;
    height_ = picture.height;
    channels_ = picture.channels;
    bits_ = picture.bits;
    pixels_ = std::move(picture.pixels);
}

bool PngInput::read(Frame& frame) {
    if (done_) return false;
    done_ = true;
    frame.number = 0;
    frame.width = width_;
    frame.height = height_;
    frame.start = 0;
    frame.luma_offset = 0;
    frame.deferred = {};
    frame.traits = SampleTraits{bits_, false, SampleRange::kFull, false, false};
    // Moved, not copied, so the pixels are gone afterwards; done_ keeps a second call from
    // delivering an empty frame.
    frame.bytes = std::move(pixels_);
    frame.luma_derived = channels_ != 1;
    if (frame.luma_derived) {
        const std::size_t count = std::size_t{width_} * height_;
        if (bits_ == 16) {
            // Sized in bytes, two per sample: 4 by 2 pixels need 16.
            frame.derived_luma.resize(2 * count);
            luma_from_pixels(reinterpret_cast<const uint16_t*>(frame.bytes.data()), count, channels_,
                             reinterpret_cast<uint16_t*>(frame.derived_luma.data()));
        } else {
            frame.derived_luma.resize(count);
            luma_from_pixels(frame.bytes.data(), count, channels_, frame.derived_luma.data());
        }
    }
    return true;
}

std::unique_ptr<FrameOutput> PngInput::make_output(OutputFile& file) const {
    return std::make_unique<PngOutput>(file, channels_, bits_);
}

void PngOutput::write(Frame& frame) {
    const std::size_t count = std::size_t{frame.width} * frame.height;
    if (frame.luma_derived && bits_ == 16) {
        apply_luma(reinterpret_cast<uint16_t*>(frame.bytes.data()), count, channels_,
                   reinterpret_cast<const uint16_t*>(frame.derived_luma.data()));
    } else if (frame.luma_derived) {
        apply_luma(frame.bytes.data(), count, channels_, frame.derived_luma.data());
    }
    // The PNG is complete in memory before the first byte is written, so an encoding error leaves
    // the output untouched.
    const std::vector<uint8_t> encoded =
        encode_png(frame.bytes.data(), frame.width, frame.height, channels_, file_.name(), bits_);
    file_.write(encoded.data(), encoded.size());
}

void PngOutput::finish() { file_.commit(); }

}  // namespace zanfor::media
