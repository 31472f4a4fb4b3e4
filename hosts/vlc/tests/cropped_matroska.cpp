// SPDX-License-Identifier: BSD-2-Clause
// A 4:2:0 Y4M clip as uncompressed Matroska whose track crops its first
// LEFT columns, so that VLC hands the filter pictures whose visible
// rectangle starts LEFT samples into each row (a visible x offset); and
// that visible picture as a Y4M clip of its own, what the filter's result
// is checked against.
//
//   cropped_matroska IN.y4m LEFT OUT.mkv VISIBLE.y4m
//
// LEFT must be even (the chroma loses LEFT / 2 columns). The columns cut
// off are white, so a filter that judged them instead of the visible ones
// would give other bytes. VLC 3's raw decoder copies only the first
// visible-width samples of each row, leaving the visible picture's last
// LEFT columns unwritten (zero in a fresh picture): those columns are
// black in both clips, whatever VLC does with them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "cropped_matroska: %s\n", message.c_str());
    std::exit(1);
}

struct Clip {
    uint32_t width = 0, height = 0;
    std::string header;  // the parameters after YUV4MPEG2, W and H left out
    std::vector<Bytes> frames;
};

Clip read_y4m(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Clip clip;
    size_t at = 0;
    auto line = [&] {
        const auto begin = data.begin() + static_cast<std::ptrdiff_t>(at);
        const auto end = std::find(begin, data.end(), uint8_t{'\n'});
        if (end == data.end()) fail(std::string("truncated Y4M ") + path);
        at += static_cast<size_t>(end - begin) + 1;
        return std::string(begin, end);
    };
    std::istringstream fields(line());
    std::string field;
    fields >> field;
    if (field != "YUV4MPEG2") fail(std::string("not a Y4M clip: ") + path);
    while (fields >> field) {
        if (field[0] == 'W') clip.width = static_cast<uint32_t>(std::stoul(field.substr(1)));
        else if (field[0] == 'H') clip.height = static_cast<uint32_t>(std::stoul(field.substr(1)));
        else if (field[0] == 'C' && field.rfind("C420", 0) != 0) fail("only 4:2:0 8-bit clips");
        else clip.header += " " + field;
    }
    const size_t size = size_t{clip.width} * clip.height + 2 * size_t{(clip.width + 1) / 2} * ((clip.height + 1) / 2);
    while (at < data.size()) {
        line();
        if (data.size() - at < size) fail(std::string("truncated frame in ") + path);
        clip.frames.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                                 data.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return clip;
}

// EBML: an element is its ID, its size as a variable-length integer, its payload.
Bytes element(uint32_t id, const Bytes& payload) {
    Bytes out;
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((id >> shift) != 0) out.push_back(static_cast<uint8_t>(id >> shift));
    uint64_t size = payload.size();
    int length = 1;
    while (length < 8 && size >= (uint64_t{1} << (7 * length)) - 1) ++length;
    size |= uint64_t{1} << (7 * length);
    for (int i = length - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes unsigned_element(uint32_t id, uint64_t value) {
    Bytes payload;
    do {
        payload.insert(payload.begin(), static_cast<uint8_t>(value));
        value >>= 8;
    } while (value != 0);
    return element(id, payload);
}

Bytes text_element(uint32_t id, const std::string& text) { return element(id, Bytes(text.begin(), text.end())); }

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Frame by frame, what the Matroska file stores: the cut-off columns
// white, the ones VLC leaves unwritten black.
std::vector<Bytes> stored_frames(const Clip& clip, uint32_t left) {
    const uint32_t visible = clip.width - left;
    const uint32_t chroma_width = (clip.width + 1) / 2, chroma_height = (clip.height + 1) / 2;
    std::vector<Bytes> frames = clip.frames;
    for (Bytes& frame : frames) {
        for (uint32_t y = 0; y < clip.height; ++y)
            for (uint32_t x = 0; x < clip.width; ++x)
                if (x < left || x >= visible) frame[size_t{y} * clip.width + x] = x < left ? 255 : 0;
        for (int plane = 0; plane < 2; ++plane) {
            uint8_t* samples = frame.data() + size_t{clip.width} * clip.height +
                               static_cast<size_t>(plane) * chroma_width * chroma_height;
            for (uint32_t y = 0; y < chroma_height; ++y)
                for (uint32_t x = visible / 2; x < chroma_width; ++x) samples[size_t{y} * chroma_width + x] = 0;
        }
    }
    return frames;
}

Bytes matroska(const Clip& clip, const std::vector<Bytes>& frames, uint32_t left) {
    const Bytes header = element(0x1A45DFA3, join({unsigned_element(0x4286, 1), unsigned_element(0x42F7, 1),
                                                   unsigned_element(0x42F2, 4), unsigned_element(0x42F3, 8),
                                                   text_element(0x4282, "matroska"),
                                                   unsigned_element(0x4287, 4), unsigned_element(0x4285, 2)}));
    // Timestamps in milliseconds, 25 frames a second.
    const Bytes info = element(0x1549A966, join({unsigned_element(0x2AD7B1, 1000000),
                                                 text_element(0x4D80, "cropped_matroska"),
                                                 text_element(0x5741, "cropped_matroska")}));
    const Bytes video = element(0xE0, join({unsigned_element(0xB0, clip.width), unsigned_element(0xBA, clip.height),
                                            unsigned_element(0x54CC, left),  // PixelCropLeft
                                            text_element(0x2EB524, "I420")}));
    const Bytes tracks = element(0x1654AE6B, element(0xAE, join({unsigned_element(0xD7, 1), unsigned_element(0x73C5, 1),
                                                                unsigned_element(0x83, 1),
                                                                text_element(0x86, "V_UNCOMPRESSED"),
                                                                unsigned_element(0x23E383, 40000000), video})));
    Bytes cluster = unsigned_element(0xE7, 0);
    for (size_t i = 0; i < frames.size(); ++i) {
        // Track 1, the time relative to the cluster (big-endian), a key frame.
        const uint32_t time = static_cast<uint32_t>(40 * i);
        Bytes block = {0x81, static_cast<uint8_t>(time >> 8), static_cast<uint8_t>(time), 0x80};
        block.insert(block.end(), frames[i].begin(), frames[i].end());
        const Bytes simple_block = element(0xA3, block);
        cluster.insert(cluster.end(), simple_block.begin(), simple_block.end());
    }
    return join({header, element(0x18538067, join({info, tracks, element(0x1F43B675, cluster)}))});
}

Bytes visible_y4m(const Clip& clip, const std::vector<Bytes>& frames, uint32_t left) {
    const uint32_t width = clip.width - left, height = clip.height;
    const std::string header = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + clip.header + "\n";
    Bytes out(header.begin(), header.end());
    const uint32_t chroma_width = (clip.width + 1) / 2, chroma_height = (clip.height + 1) / 2;
    auto copy = [&](const uint8_t* plane, uint32_t stride, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
        for (uint32_t row = y; row < y + h; ++row)
            out.insert(out.end(), plane + size_t{row} * stride + x, plane + size_t{row} * stride + x + w);
    };
    for (const Bytes& frame : frames) {
        const std::string tag = "FRAME\n";
        out.insert(out.end(), tag.begin(), tag.end());
        copy(frame.data(), clip.width, left, 0, width, height);
        for (int plane = 0; plane < 2; ++plane)
            copy(frame.data() + size_t{clip.width} * clip.height +
                     static_cast<size_t>(plane) * chroma_width * chroma_height,
                 chroma_width, left / 2, 0, (width + 1) / 2, chroma_height);
    }
    return out;
}

void write_file(const char* path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail(std::string("cannot write ") + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) fail("usage: cropped_matroska IN.y4m LEFT OUT.mkv VISIBLE.y4m");
    const Clip clip = read_y4m(argv[1]);
    const uint32_t left = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    if (left % 2 != 0 || 2 * left >= clip.width) fail("LEFT must be even and under half the width");
    const std::vector<Bytes> frames = stored_frames(clip, left);
    write_file(argv[3], matroska(clip, frames, left));
    write_file(argv[4], visible_y4m(clip, frames, left));
    return 0;
}
