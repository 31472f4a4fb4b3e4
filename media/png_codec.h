// SPDX-License-Identifier: BSD-2-Clause
// PNG decoding and encoding through libpng, to 8- or 16-bit samples and
// back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zanfor::media {

struct PngPixels {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;        // 1 grey, 2 grey + alpha, 3 RGB, 4 RGB + alpha
    uint32_t bits = 8;            // per sample: 8, or 16 (little-endian words)
    std::vector<uint8_t> pixels;  // rows top to bottom, channels interleaved
    bool data_after_end = false;  // bytes followed the IEND chunk in the last block read
};

// Fills out with up to n bytes of the file; fewer only at its end.
using PngSource = std::function<std::size_t(uint8_t* out, std::size_t n)>;

inline constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Decodes as the bytes arrive, block by block, so that memory is bounded by
// the picture, not the file: anything that cannot be part of a picture of
// an accepted size fails at the chunk where it shows. Reading stops after
// the IEND chunk. Palette pictures come out as RGB (with alpha when they
// have transparency), grey of fewer than 8 bits as 8-bit grey, 16-bit
// samples as little-endian words. Throws MediaError naming source for
// anything libpng cannot read. check_size sees the size before any sample is decoded and may throw.
PngPixels decode_png(const PngSource& read, const std::string& source,
                     const std::function<void(uint32_t, uint32_t)>& check_size);

// A PNG of the given channels and bits (8, or 16 from little-endian
// words), without interlacing.
std::vector<uint8_t> encode_png(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                const std::string& target, uint32_t bits = 8);

}  // namespace zanfor::media
