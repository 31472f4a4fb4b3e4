// SPDX-License-Identifier: BSD-2-Clause
#include "png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <exception>

#include "media_error.h"

namespace zanfor::media {
namespace {

// How much of the file is handed to libpng at a time.
constexpr std::size_t kPngBlockBytes = 64 * 1024;

// libpng reports errors by a long jump; the functions that set the jump
// target hold no C++ objects, so nothing is skipped that needs destroying.
struct PngIo {
    std::vector<uint8_t>* sink = nullptr;  // writing
    char message[256] = {};
};

// Must not return to libpng. The text is copied first, cut to 255 characters, and the jump then
// lands in process_block or write_rows, whichever set the target last, making it return false.
extern "C" void on_png_error(png_structp png, png_const_charp message) {
    auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
    std::snprintf(io->message, sizeof io->message, "%s", message);
    png_longjmp(png, 1);
}

extern "C" void on_png_warning(png_structp, png_const_charp) {}

extern "C" void write_to_memory(png_structp png, png_bytep data, png_size_t n) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    io->sink->insert(io->sink->end(), data, data + n);
}

// Given to libpng in place of a null pointer, for which it would use its default flush and take
// the io pointer for a FILE.
extern "C" void flush_nothing(png_structp) {}

struct PngLayout {
    uint32_t width, height, channels, bit_depth;
    std::size_t row_bytes;
};

// What the push reader's callbacks share with decode_png.
struct PngDecode {
    PngIo io;  // first: the error callback finds the message through it
    const std::function<void(uint32_t, uint32_t)>* check_size = nullptr;
    PngLayout layout{};
    std::vector<uint8_t>* pixels = nullptr;
    std::exception_ptr refusal;  // from check_size or the allocation
    bool ended = false;
    std::size_t unread = 0;  // bytes after IEND in the block being processed
};

// The header is in: checks the size, sets the transforms to 8-bit samples
// and makes room for the picture.
extern "C" void on_png_info(png_structp png, png_infop info) {
    auto* decode = static_cast<PngDecode*>(png_get_progressive_ptr(png));
    PngLayout& layout = decode->layout;
    layout.width = png_get_image_width(png, info);
    layout.height = png_get_image_height(png, info);
    layout.bit_depth = png_get_bit_depth(png, info);
    // A C++ exception must not unwind through libpng's C frames, so it is stored here and thrown
    // again by decode_png once the libpng structures are released.
    try {
        (*decode->check_size)(layout.width, layout.height);
    } catch (...) {
        decode->refusal = std::current_exception();
    }
    // Called after the catch block has ended, because a long jump out of a handler would leave the
    // caught exception unfinished. The text "refused" is not shown: decode_png looks at the stored
    // exception first.
    if (decode->refusal) png_error(png, "refused");
    const int colour = png_get_color_type(png, info);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && layout.bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    // 16-bit samples in the machine's (little-endian) order, as the
    // stream layer takes them.
    if (layout.bit_depth == 16) png_set_swap(png);
    png_set_interlace_handling(png);
    png_start_read_image(png);
    layout.channels = png_get_channels(png, info);
    layout.row_bytes = png_get_rowbytes(png, info);
    if (layout.channels < 1 || layout.channels > 4 ||
        layout.row_bytes != std::size_t{layout.width} * layout.channels * (layout.bit_depth == 16 ? 2 : 1))
        png_error(png, "unsupported PNG sample layout");
    try {
        decode->pixels->assign(layout.row_bytes * layout.height, 0);
    } catch (...) {
        decode->refusal = std::current_exception();
    }
    if (decode->refusal) png_error(png, "refused");
}

extern "C" void on_png_row(png_structp png, png_bytep row, png_uint_32 number, int) {
    auto* decode = static_cast<PngDecode*>(png_get_progressive_ptr(png));
    // Keeps the row address below inside the buffer, which has room for height rows.
    if (number >= decode->layout.height) return;
    // Interlaced pictures arrive in passes; combining keeps the earlier ones.
    png_progressive_combine_row(png, decode->pixels->data() + number * decode->layout.row_bytes, row);
}

// Setting ended stops the feeding loop in decode_png. Pausing with 0 tells libpng not to keep the
// rest of the block and returns its size: with 24 bytes after IEND in this block, unread becomes
// 24.
extern "C" void on_png_end(png_structp png, png_infop) {
    auto* decode = static_cast<PngDecode*>(png_get_progressive_ptr(png));
    decode->ended = true;
    decode->unread = png_process_data_pause(png, 0);
}

// The jump target is set anew for each block, since a target is dead once the function that set it
// has returned. The caller's vectors live in a frame the jump does not cross.
bool process_block(png_structp png, png_infop info, png_bytep data, std::size_t n) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_process_data(png, info, data, n);
    return true;
}

bool write_rows(png_structp png, png_infop info, const PngLayout* layout, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Indexed by the channel count, which must be 1 to 4; entry 0 is a filler.
    static constexpr int kColourTypes[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                            PNG_COLOR_TYPE_RGB_ALPHA};
    png_set_IHDR(png, info, layout->width, layout->height, static_cast<int>(layout->bit_depth),
                 kColourTypes[layout->channels], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores 16-bit samples high byte first, while the rows hold little-endian words. Without
    // the swap 0x0102 would be stored as 0x0201.
    if (layout->bit_depth == 16) png_set_swap(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

// Feeds blocks to libpng until the end callback fires, an error occurs or the source runs dry. The
// callbacks fill result.pixels and the layout through the pointers in decode, so both must stay in
// place until the loop is over.
PngPixels decode_png(const PngSource& read, const std::string& source,
                     const std::function<void(uint32_t, uint32_t)>& check_size) {
    PngPixels result;
    PngDecode decode;
    decode.check_size = &check_size;
    decode.pixels = &result.pixels;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode.io, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers failure of either allocation; the destroy call accepts a null png.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw MediaError(source + ": out of memory reading PNG");
    }
    png_set_progressive_read_fn(png, &decode, on_png_info, on_png_row, on_png_end);

    std::vector<uint8_t> block(kPngBlockBytes);
    bool ok = true;
    bool truncated = false;
    try {
        while (ok && !decode.ended) {
            const std::size_t got = read(block.data(), block.size());
            // No more bytes while IEND has not been seen, so the file ends too early.
            if (got == 0) {
                truncated = true;
                break;
            }
            ok = process_block(png, info, block.data(), got);
        }
    } catch (...) {
        // The source is the caller's function and may throw. Nothing else would free the libpng
        // structures, so they are released before the exception goes on.
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    // Comes before the test of ok, as a refusal also makes ok false and would otherwise be
    // reported as "refused" without its real cause.
    if (decode.refusal) std::rethrow_exception(decode.refusal);
    if (!ok) throw MediaError(source + ": cannot read PNG: " + decode.io.message);
    if (truncated) throw MediaError(source + ": cannot read PNG: the file is truncated");
    result.width = decode.layout.width;
    result.height = decode.layout.height;
    result.channels = decode.layout.channels;
    result.bits = decode.layout.bit_depth == 16 ? 16 : 8;
    result.data_after_end = decode.unread > 0;
    return result;
}

std::vector<uint8_t> encode_png(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                const std::string& target, uint32_t bits) {
    std::vector<uint8_t> encoded;
    PngIo io;
    io.sink = &encoded;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw MediaError(target + ": out of memory writing PNG");
    }
    png_set_write_fn(png, &io, write_to_memory, flush_nothing);
    // Rows are packed without padding: 3 RGB pixels of 16 bits take 3 * 3 * 2 = 18 bytes.
    const PngLayout layout{width, height, channels, bits, std::size_t{width} * channels * (bits == 16 ? 2 : 1)};
    std::vector<png_bytep> rows(height);
    // The cast only suits libpng's signature: it copies each row into its own buffer before
    // swapping bytes, so the caller's pixels stay unchanged.
    for (uint32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels + y * layout.row_bytes);
    const bool ok = write_rows(png, info, &layout, rows.data());
    png_destroy_write_struct(&png, &info);
    if (!ok) throw MediaError(target + ": cannot write PNG: " + io.message);
    return encoded;
}

}  // namespace zanfor::media
