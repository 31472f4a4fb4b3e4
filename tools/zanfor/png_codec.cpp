// SPDX-License-Identifier: BSD-2-Clause
#include "png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "tool_error.h"

namespace zanfor::cli {
namespace {

// libpng reports errors by a long jump; the functions that set the jump
// target hold no C++ objects, so nothing is skipped that needs destroying.
struct PngIo {
    // While reading, at never passes size: read_from_memory checks what is left before it copies
    // and advances.
    const uint8_t* data = nullptr;  // reading
    std::size_t size = 0;
    std::size_t at = 0;
    std::vector<uint8_t>* sink = nullptr;  // writing
    // Filled by on_png_error before the jump, so the text is still there for the ToolError thrown
    // once the libpng structs are gone.
    char message[256] = {};
};

// libpng requires that its error handler does not return. This one keeps up to 255 characters of
// the message and jumps to the setjmp of whichever of read_layout, read_rows or write_rows is
// running; each sets its own target, as a jump into a function that has returned is undefined.
extern "C" void on_png_error(png_structp png, png_const_charp message) {
    auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
    std::snprintf(io->message, sizeof io->message, "%s", message);
    png_longjmp(png, 1);
}

extern "C" void on_png_warning(png_structp, png_const_charp) {}

extern "C" void read_from_memory(png_structp png, png_bytep out, png_size_t n) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    // Comparing n with the remainder avoids the overflow that at + n could have. With size 10, at
    // 8 and n 4, 4 > 2 raises the error before anything is copied.
    if (n > io->size - io->at) png_error(png, "the file is truncated");
    std::memcpy(out, io->data + io->at, n);
    io->at += n;
}

extern "C" void write_to_memory(png_structp png, png_bytep data, png_size_t n) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    io->sink->insert(io->sink->end(), data, data + n);
}

// A null flush function would make libpng use its default, which takes the io pointer for a FILE.
extern "C" void flush_nothing(png_structp) {}

// Plain values only, so a jump skips no destructor. When reading, bit_depth is the file's depth
// before the transforms, while channels and row_bytes describe the rows after them.
struct PngLayout {
    uint32_t width, height, channels, bit_depth;
    std::size_t row_bytes;
};

// Reads the header and sets the transforms to 8-bit samples.
bool read_layout(png_structp png, png_infop info, PngLayout* layout) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    layout->width = png_get_image_width(png, info);
    layout->height = png_get_image_height(png, info);
    layout->bit_depth = png_get_bit_depth(png, info);
    // Deeper samples return true with channels and row_bytes still 0; decode_png turns the depth
    // into an error of its own.
    if (layout->bit_depth > 8) return true;
    const int colour = png_get_color_type(png, info);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && layout->bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // Transparency becomes an alpha channel, so a palette picture can come out with 4 channels
    // instead of 3.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    png_set_interlace_handling(png);
    // Applies the transforms to info; without it the channels and row bytes read next would be
    // those of the file.
    png_read_update_info(png, info);
    layout->channels = png_get_channels(png, info);
    layout->row_bytes = png_get_rowbytes(png, info);
    return true;
}

// The caller owns the row array, as a vector made here would be skipped by the jump. Reading to
// the end makes a file cut off after its image data fail too.
bool read_rows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

bool write_rows(png_structp png, png_infop info, const PngLayout* layout, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Indexed by the number of channels, which must be 1 to 4: 3 gives RGB. Entry 0 only fills the
    // gap.
    static constexpr int kColourTypes[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                            PNG_COLOR_TYPE_RGB_ALPHA};
    png_set_IHDR(png, info, layout->width, layout->height, 8, kColourTypes[layout->channels], PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

// Reads in two guarded steps so that check_size can refuse the dimensions before the pixels are
// allocated. The libpng structs have no destructor, so each path destroys them before it throws.
PngPixels decode_png(const std::vector<uint8_t>& file, const std::string& source,
                     const std::function<void(uint32_t, uint32_t)>& check_size) {
    PngIo io;
    io.data = file.data();
    io.size = file.size();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw ToolError(source + ": out of memory reading PNG");
    }
    png_set_read_fn(png, &io, read_from_memory);

    PngLayout layout{};
    PngPixels result;
    std::vector<png_bytep> rows;
    bool ok = read_layout(png, info, &layout);
    if (ok && layout.bit_depth <= 8) {
        try {
            check_size(layout.width, layout.height);
        } catch (...) {
            png_destroy_read_struct(&png, &info, nullptr);
            throw;
        }
        result.width = layout.width;
        result.height = layout.height;
        result.channels = layout.channels;
        result.pixels.resize(layout.row_bytes * layout.height);
        rows.resize(layout.height);
        for (uint32_t y = 0; y < layout.height; ++y) rows[y] = result.pixels.data() + y * layout.row_bytes;
        ok = read_rows(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) throw ToolError(source + ": cannot read PNG: " + io.message);
    if (layout.bit_depth > 8)
        throw ToolError(source + ": 16-bit PNG is not supported; only 8-bit samples are");
    // Only width, height and channels go out with the pixels, so rows must be packed: 5 pixels of
    // 3 channels take exactly 15 bytes.
    if (result.channels < 1 || result.channels > 4 ||
        layout.row_bytes != std::size_t{layout.width} * layout.channels)
        throw ToolError(source + ": unsupported PNG sample layout");
    return result;
}

std::vector<uint8_t> encode_png(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                const std::string& target) {
    std::vector<uint8_t> encoded;
    PngIo io;
    io.sink = &encoded;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw ToolError(target + ": out of memory writing PNG");
    }
    png_set_write_fn(png, &io, write_to_memory, flush_nothing);
    const PngLayout layout{width, height, channels, 8, std::size_t{width} * channels};
    std::vector<png_bytep> rows(height);
    // The cast only suits the parameter type of png_write_image; writing leaves the rows
    // unchanged.
    for (uint32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels + y * layout.row_bytes);
    const bool ok = write_rows(png, info, &layout, rows.data());
    png_destroy_write_struct(&png, &info);
    if (!ok) throw ToolError(target + ": cannot write PNG: " + io.message);
    return encoded;
}

}  // namespace zanfor::cli
