// SPDX-License-Identifier: BSD-2-Clause
// The host modules' test oracle. It writes the Y4M clip a host reads, and
// checks what the host wrote: frame k of the output must hold the library's
// result for the luma of input frame k and the input's chroma unchanged,
// laid out as the host's output format lays it out.
//
//   host_frames make OUT.y4m WIDTH HEIGHT FRAMES 420|422|444|mono[pBITS] [letterbox]
//   host_frames check IN.y4m OUT.avi|OUT.y4m LAYOUT MIN_FRAMES CHROMA MODE STRENGTH
//                     [SMOOTH full|auto whole|library [full|limited]]
//   host_frames time IN.y4m MODE STRENGTH ROUNDS
//
// LAYOUT is the output's frame layout (planar, yv12, nv12, nv21). CHROMA is
// "-" (the input's chroma) or the host's output for the same input without
// the module: a host that resamples chroma on its own (MLT does, for 4:2:0)
// must give the module's output exactly that chroma. MODE 0 means the host
// must pass every frame through unchanged. With MODE and STRENGTH alone each
// frame's luma must be ContrastEnhanceInterface's; with the stream settings
// it must be what one stream gives the frames in order, and those settings
// must make a difference to the library's bytes on this clip.
//
// time prints the median time per frame of the library alone and of one
// stream with the default settings on the clip's frames, the figures the
// hosts' overhead is measured against.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Clip {
    uint32_t width = 0, height = 0;
    uint32_t chroma_width = 0, chroma_height = 0;  // 0 for a grey clip
    uint32_t bits = 8;                              // above 8 (420p10 and so on): little-endian words
    std::string tag;                                // the Y4M C parameter
    std::vector<Bytes> frames;                      // Y, U, V planes one after another

    size_t sample_bytes() const { return bits > 8 ? 2 : 1; }
    // In bytes.
    size_t luma_size() const { return size_t{width} * height * sample_bytes(); }
    size_t chroma_size() const { return size_t{chroma_width} * chroma_height * sample_bytes(); }
    size_t frame_size() const { return luma_size() + 2 * chroma_size(); }
};

struct ChromaLayout {
    const char* name;
    uint32_t x_shift, y_shift;
    bool grey;
};
constexpr ChromaLayout chroma_layouts[] = {
    {"420", 1, 1, false}, {"422", 1, 0, false}, {"444", 0, 0, false}, {"mono", 0, 0, true}};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "host_frames: %s\n", message.c_str());
    std::exit(1);
}

Bytes read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(std::string("cannot read ") + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void set_layout(Clip& clip, const std::string& tag) {
    for (const ChromaLayout& layout : chroma_layouts) {
        if (tag.rfind(layout.name, 0) == 0) {
            clip.tag = tag;
            // 420p10, 422p12, 444p16: deeper samples.
            const std::string rest = tag.substr(std::strlen(layout.name));
            clip.bits = rest.size() > 1 && rest[0] == 'p' ? static_cast<uint32_t>(std::stoul(rest.substr(1))) : 8;
            clip.chroma_width = layout.grey ? 0 : (clip.width + (1u << layout.x_shift) - 1) >> layout.x_shift;
            clip.chroma_height = layout.grey ? 0 : (clip.height + (1u << layout.y_shift) - 1) >> layout.y_shift;
            return;
        }
    }
    fail("unknown chroma layout " + tag);
}

// A dark scene that moves and flickers, and whose chroma differs from frame
// to frame, so an output frame cannot pass for its neighbour; letterboxed,
// with steady near-black bars above and below the picture.
Clip make_clip(uint32_t width, uint32_t height, uint32_t count, const std::string& tag, bool letterbox) {
    Clip clip;
    clip.width = width;
    clip.height = height;
    set_layout(clip, tag);
    uint32_t noise = 12345;
    for (uint32_t f = 0; f < count; ++f) {
        Bytes frame(clip.frame_size());
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                noise = noise * 1103515245u + 12345u;
                uint32_t value = 8 + (x * 90) / width + (y * 40) / height + ((noise >> 16) & 15) + (f % 3) * 6;
                if (x / 32 == (f * 3) % (width / 32) && y > height / 3) value = 200;
                if (letterbox && (y < height / 8 || y >= height - height / 8)) value = 16;
                if (clip.bits > 8) {
                    // The 8-bit scene at the depth, with noise in the bits below.
                    const uint32_t word = (value << (clip.bits - 8)) | ((noise >> 8) & ((1u << (clip.bits - 8)) - 1));
                    frame[2 * (size_t{y} * width + x)] = static_cast<uint8_t>(word);
                    frame[2 * (size_t{y} * width + x) + 1] = static_cast<uint8_t>(word >> 8);
                } else {
                    frame[size_t{y} * width + x] = static_cast<uint8_t>(value);
                }
            }
        }
        for (size_t i = 0; i < 2 * clip.chroma_size(); ++i) {
            frame[clip.luma_size() + i] = static_cast<uint8_t>(40 + 13 * f + (i % 61) + (i < clip.chroma_size() ? 0 : 100));
            if (clip.bits > 8 && i % 2 == 1) frame[clip.luma_size() + i] &= static_cast<uint8_t>((1u << (clip.bits - 8)) - 1);
        }
        clip.frames.push_back(std::move(frame));
    }
    return clip;
}

std::optional<std::string> y4m_parameter(const std::string& header, char key) {
    std::istringstream words(header);
    std::string word;
    while (words >> word) {
        if (word[0] == key) return word.substr(1);
    }
    return std::nullopt;
}

Clip read_y4m(const char* path) {
    const Bytes data = read_file(path);
    const auto end_of = [&](size_t from) {
        const auto at = std::find(data.begin() + static_cast<std::ptrdiff_t>(from), data.end(), uint8_t{'\n'});
        if (at == data.end()) fail(std::string("truncated Y4M line in ") + path);
        return static_cast<size_t>(at - data.begin());
    };
    const size_t header_end = end_of(0);
    const std::string header(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(header_end));
    if (header.rfind("YUV4MPEG2 ", 0) != 0) fail(std::string(path) + " is not a Y4M file");
    Clip clip;
    clip.width = static_cast<uint32_t>(std::stoul(y4m_parameter(header, 'W').value_or("0")));
    clip.height = static_cast<uint32_t>(std::stoul(y4m_parameter(header, 'H').value_or("0")));
    set_layout(clip, y4m_parameter(header, 'C').value_or("420"));
    size_t at = header_end + 1;
    while (at < data.size()) {
        const size_t line_end = end_of(at);
        if (std::memcmp(&data[at], "FRAME", 5) != 0) fail(std::string("no FRAME marker in ") + path);
        at = line_end + 1;
        if (data.size() - at < clip.frame_size()) fail(std::string("truncated frame in ") + path);
        clip.frames.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                                 data.begin() + static_cast<std::ptrdiff_t>(at + clip.frame_size()));
        at += clip.frame_size();
    }
    return clip;
}

void write_y4m(const Clip& clip, const char* path) {
    std::ofstream out(path, std::ios::binary);
    out << "YUV4MPEG2 W" << clip.width << " H" << clip.height << " F25:1 Ip A1:1 C" << clip.tag << "\n";
    for (const Bytes& frame : clip.frames) {
        out << "FRAME\n";
        out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
    if (!out) fail(std::string("cannot write ") + path);
}

uint32_t le32(const Bytes& data, size_t at) {
    return uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16 |
           uint32_t{data[at + 3]} << 24;
}

// The video chunks ("00db", "00dc") of a RIFF AVI file, in file order,
// looking inside LIST chunks ("movi", "rec ").
void collect_avi_frames(const Bytes& data, size_t from, size_t to, std::vector<Bytes>& frames) {
    while (from + 8 <= to) {
        const std::string id(data.begin() + static_cast<std::ptrdiff_t>(from),
                             data.begin() + static_cast<std::ptrdiff_t>(from + 4));
        const size_t size = le32(data, from + 4);
        const size_t body = from + 8;
        if (size > to - body) fail("truncated AVI chunk " + id);
        if (id == "RIFF" || id == "LIST") {
            collect_avi_frames(data, body + 4, body + size, frames);
        } else if (id == "00db" || id == "00dc") {
            frames.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(body),
                                data.begin() + static_cast<std::ptrdiff_t>(body + size));
        }
        from = body + size + (size & 1);
    }
}

std::vector<Bytes> read_output(const char* path) {
    const std::string name(path);
    if (name.size() > 4 && name.substr(name.size() - 4) == ".y4m") return read_y4m(path).frames;
    const Bytes data = read_file(path);
    std::vector<Bytes> frames;
    collect_avi_frames(data, 0, data.size(), frames);
    return frames;
}

// The output frame the host must write for an input frame: the expected
// luma, then the chroma planes as the output layout orders them.
Bytes expected_frame(const Clip& clip, const Bytes& input, const Bytes& luma, const std::string& layout) {
    const uint8_t* u = input.data() + clip.luma_size();
    const uint8_t* v = u + clip.chroma_size();
    Bytes frame = luma;
    if (layout == "planar") {
        frame.insert(frame.end(), u, u + 2 * clip.chroma_size());
    } else if (layout == "yv12") {
        frame.insert(frame.end(), v, v + clip.chroma_size());
        frame.insert(frame.end(), u, u + clip.chroma_size());
    } else if (layout == "nv12" || layout == "nv21") {
        const uint8_t* first = layout == "nv12" ? u : v;
        const uint8_t* second = layout == "nv12" ? v : u;
        for (size_t i = 0; i < clip.chroma_size(); ++i) {
            frame.push_back(first[i]);
            frame.push_back(second[i]);
        }
    } else {
        fail("unknown output layout " + layout);
    }
    return frame;
}

struct Expectation {
    uint32_t mode = 0, strength = 0;
    std::optional<ZanforStreamSettings> stream;  // none: the library alone
};

uint32_t choice(const char* value, const char* first, const char* second) {
    if (std::strcmp(value, first) == 0) return 0;
    if (std::strcmp(value, second) == 0) return 1;
    fail(std::string("neither ") + first + " nor " + second + ": " + value);
}

// The luma of every input frame as the library gives it, or as one stream
// with the settings gives the frames in order. Deeper or larger clips,
// which the library does not take, are what a stream with the library's
// settings (no smoothing, full frame, library edges) gives.
std::vector<Bytes> expected_lumas(const Clip& clip, const Expectation& expect, bool through_stream) {
    ZanforStream* stream = nullptr;
    ZanforStreamSettings settings;
    zanfor_stream_default_settings(&settings);
    settings.mode = expect.mode == 0 ? 1 : expect.mode;
    settings.strength = expect.strength;
    settings.edges = ZANFOR_EDGES_LIBRARY;
    if (through_stream) settings = *expect.stream;
    const bool library_takes = clip.bits == 8 && clip.width <= ENHANCE_MAX_WIDTH && clip.height <= ENHANCE_MAX_HEIGHT;
    if ((through_stream || !library_takes) && (stream = zanfor_stream_new(&settings)) == nullptr)
        fail("invalid stream settings");
    std::vector<Bytes> lumas;
    for (const Bytes& frame : clip.frames) {
        Bytes luma(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(clip.luma_size()));
        ZanforPlane plane = zanfor_plane_8bit(luma.data(), static_cast<uint32_t>(clip.width * clip.sample_bytes()),
                                              clip.width, clip.height);
        plane.bits = clip.bits;
        plane.range = ZANFOR_RANGE_FULL;
        const int refused = expect.mode == 0 ? 0
                            : stream != nullptr
                                ? zanfor_stream_process_frame(stream, &plane, nullptr)
                                : ContrastEnhanceInterface(luma.data(), clip.width, clip.width, clip.height, expect.mode,
                                                           expect.strength);
        if (refused != 0) fail("the library refused the clip's frames");
        lumas.push_back(std::move(luma));
    }
    zanfor_stream_free(stream);
    return lumas;
}

int check(const char* input_path, const char* output_path, const std::string& layout, size_t min_frames,
          const char* chroma_path, const Expectation& expect) {
    const Clip clip = read_y4m(input_path);
    const std::vector<Bytes> output = read_output(output_path);
    if (output.size() < min_frames || output.size() > clip.frames.size()) {
        fail(std::to_string(output.size()) + " output frames for " + std::to_string(clip.frames.size()) +
             " input frames (at least " + std::to_string(min_frames) + " expected)");
    }
    std::vector<Bytes> chroma_from;
    if (std::strcmp(chroma_path, "-") != 0) {
        chroma_from = read_output(chroma_path);
        if (chroma_from.size() != output.size()) fail("the output without the module has another frame count");
    }
    const std::vector<Bytes> library = expected_lumas(clip, expect, false);
    const std::vector<Bytes> lumas = expect.stream ? expected_lumas(clip, expect, true) : library;

    size_t changed = 0, unlike_library = 0;
    for (size_t k = 0; k < output.size(); ++k) {
        Bytes expected = expected_frame(clip, clip.frames[k], lumas[k], layout);
        if (!chroma_from.empty()) {
            if (chroma_from[k].size() != expected.size()) fail("the output without the module has another frame size");
            std::copy(chroma_from[k].begin() + static_cast<std::ptrdiff_t>(clip.luma_size()), chroma_from[k].end(),
                      expected.begin() + static_cast<std::ptrdiff_t>(clip.luma_size()));
        }
        if (output[k].size() != expected.size()) {
            fail("frame " + std::to_string(k) + " has " + std::to_string(output[k].size()) + " bytes, not " +
                 std::to_string(expected.size()));
        }
        for (size_t i = 0; i < expected.size(); ++i) {
            if (output[k][i] != expected[i]) {
                fail("frame " + std::to_string(k) + (i < clip.luma_size() ? ": luma" : ": chroma") +
                     " byte " + std::to_string(i) + " is " + std::to_string(output[k][i]) + ", expected " +
                     std::to_string(expected[i]));
            }
        }
        changed += lumas[k] != Bytes(clip.frames[k].begin(), clip.frames[k].begin() +
                                                                 static_cast<std::ptrdiff_t>(clip.luma_size()));
        unlike_library += lumas[k] != library[k];
    }
    // A check of settings that change nothing would prove nothing.
    if (expect.mode != 0 && expect.strength != 0 && changed == 0) fail("the library changed no frame of this clip");
    if (expect.stream && unlike_library == 0) fail("the stream settings make no difference on this clip");
    std::printf("%zu of %zu frames as expected (%s, mode %u, strength %u%s; %zu unlike the library alone)\n",
                output.size(), clip.frames.size(), layout.c_str(), expect.mode, expect.strength,
                expect.stream ? ", through a stream" : "", unlike_library);
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int time_frames(const char* input_path, uint32_t mode, uint32_t strength, uint32_t rounds) {
    const Clip clip = read_y4m(input_path);
    ZanforStreamSettings settings;
    zanfor_stream_default_settings(&settings);
    settings.mode = mode;
    settings.strength = strength;
    ZanforStream* stream = zanfor_stream_new(&settings);
    if (stream == nullptr || clip.frames.empty()) fail("cannot time this clip");
    std::vector<double> library, through_stream;
    Bytes luma(clip.luma_size());
    for (uint32_t round = 0; round < rounds; ++round) {
        for (const Bytes& frame : clip.frames) {
            for (int kind = 0; kind < 2; ++kind) {
                std::copy(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(clip.luma_size()), luma.begin());
                const auto start = std::chrono::steady_clock::now();
                const int refused = kind == 0 ? ContrastEnhanceInterface(luma.data(), clip.width, clip.width,
                                                                         clip.height, mode, strength)
                                              : zanfor_stream_process(stream, luma.data(), clip.width, clip.width,
                                                                      clip.height, nullptr);
                const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
                if (refused != 0) fail("the library refused the clip's frames");
                (kind == 0 ? library : through_stream).push_back(us);
            }
        }
    }
    zanfor_stream_free(stream);
    std::printf("%zu frames of %ux%u, mode %u, strength %u, %u rounds: library %.1f us, stream %.1f us (medians per frame)\n",
                clip.frames.size(), clip.width, clip.height, mode, strength, rounds, median(library),
                median(through_stream));
    return 0;
}

uint32_t number(const char* text) { return static_cast<uint32_t>(std::strtoul(text, nullptr, 10)); }

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && (argc == 7 || argc == 8)) {
        const bool letterbox = argc == 8 && std::strcmp(argv[7], "letterbox") == 0;
        if (argc == 8 && !letterbox) fail(std::string("unknown clip option ") + argv[7]);
        write_y4m(make_clip(number(argv[3]), number(argv[4]), number(argv[5]), argv[6], letterbox), argv[2]);
        return 0;
    }
    if (command == "check" && (argc == 9 || argc == 12 || argc == 13)) {
        Expectation expect;
        expect.mode = number(argv[7]);
        expect.strength = number(argv[8]);
        if (argc >= 12) {
            ZanforStreamSettings settings;
            zanfor_stream_default_settings(&settings);
            settings.mode = expect.mode;
            settings.strength = expect.strength;
            settings.smooth_frames = number(argv[9]);
            settings.active_area = choice(argv[10], "full", "auto") == 0 ? ZANFOR_ACTIVE_AREA_FULL : ZANFOR_ACTIVE_AREA_AUTO;
            settings.edges = choice(argv[11], "whole", "library") == 0 ? ZANFOR_EDGES_WHOLE : ZANFOR_EDGES_LIBRARY;
            if (argc == 13)
                settings.range = choice(argv[12], "full", "limited") == 0 ? ZANFOR_RANGE_FULL : ZANFOR_RANGE_LIMITED;
            expect.stream = settings;
        }
        return check(argv[2], argv[3], argv[4], number(argv[5]), argv[6], expect);
    }
    if (command == "time" && argc == 6) {
        return time_frames(argv[2], number(argv[3]), number(argv[4]), number(argv[5]));
    }
    std::fprintf(stderr,
                 "usage: host_frames make OUT.y4m WIDTH HEIGHT FRAMES 420|422|444|mono [letterbox]\n"
                 "       host_frames check IN.y4m OUT LAYOUT MIN_FRAMES CHROMA|- MODE STRENGTH\n"
                 "                         [SMOOTH full|auto whole|library [full|limited]]\n"
                 "       host_frames time IN.y4m MODE STRENGTH ROUNDS\n");
    return 2;
}
