// SPDX-License-Identifier: BSD-2-Clause
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "arguments.h"
#include "commands.h"
#include "compare_picture.h"
#include "demo_scene.h"
#include "output_file.h"
#include "tool_error.h"
#include "zanfor_stream.h"

namespace zanfor::cli {

// Builds a synthetic dark scene in memory, enhances it with each mode and strength, and writes
// videos, comparison pictures and a timing table. run_demo draws all frames first and keeps them
// unchanged as the common source: enhance_all works on a fresh copy for each setting, and the
// pictures are made from the original middle frame. Each setting's times are gathered in a
// Setting, and the tables are printed only after all files are written.
const char* const kDemoUsage =
    "usage: zanfor demo [DIR] [--frames N]\n"
    "\n"
    "Synthesises a dark, low-contrast 720x576 scene, enhances it in both modes\n"
    "at strengths 3, 6 and 10, and writes into DIR (default ./zanfor-demo):\n"
    "  scene.y4m                        the original\n"
    "  dark-curve-s6.y4m, black-stretch-s6.y4m   the scene enhanced at strength 6\n"
    "  compare-sS.png                   original, mode 1 and mode 2 of the middle frame\n"
    "and prints the time each frame took in each mode and strength.\n"
    "\n"
    "  --frames N        length of the scene (default 25: 1 s at 25 frames/s)\n"
    "  -q, --quiet       print nothing (the files are written all the same)\n";

namespace {

// Also the order of the pictures: the list printed at the end pairs pictures[i] with
// kDemoStrengths[i].
constexpr uint32_t kDemoStrengths[] = {3, 6, 10};
// The strength whose videos are written; the others are only timed. With
// 25 frames the three videos and the pictures take about 47 MB.
constexpr uint32_t kVideoStrength = 6;
constexpr uint32_t kDefaultFrames = 25;

struct Setting {
    uint32_t mode;
    uint32_t strength;
    // Filled in for every strength, but a file of this name is written only for kVideoStrength.
    std::string file;
    // One entry for each frame, in frame order.
    std::vector<double> milliseconds;
};

void write_y4m(const std::filesystem::path& path, const std::vector<std::vector<uint8_t>>& frames) {
    // There is no input file here whose identity could be passed.
    OutputFile out(path.string(), nullptr);
    const std::string header = kDemoY4mHeader;
    out.write(reinterpret_cast<const uint8_t*>(header.data()), header.size());
    static constexpr char kFrameLine[] = "FRAME\n";
    for (const auto& frame : frames) {
        // The - 1 leaves out the string's closing zero byte, so exactly the six bytes of the line
        // go out. The header needs no such care, as std::string's size does not count it.
        out.write(reinterpret_cast<const uint8_t*>(kFrameLine), sizeof kFrameLine - 1);
        // Y4M gives no length with a frame: the reader derives it from the header, so each buffer
        // must be exactly kDemoGeometry.frame_bytes() long.
        out.write(frame.data(), frame.size());
    }
    out.commit();
}

// Enhances every frame in place, each judged alone with the library's
// edges (the library's own bytes), timing each frame.
std::vector<double> enhance_all(std::vector<std::vector<uint8_t>>& frames, uint32_t mode, uint32_t strength) {
    using Clock = std::chrono::steady_clock;
    ZanforStreamSettings settings;
    // Fills in every setting first; the assignments after it would be overwritten if they came
    // earlier.
    zanfor_stream_default_settings(&settings);
    settings.mode = mode;
    settings.strength = strength;
    settings.edges = ZANFOR_EDGES_LIBRARY;
    ZanforStream* stream = zanfor_stream_new(&settings);
    if (stream == nullptr) throw ToolError("demo: no memory for a stream");
    std::vector<double> milliseconds;
    // Kept past the loop so that the stream is freed before the error is thrown; throwing inside
    // the loop would leak it.
    bool refused = false;
    for (auto& frame : frames) {
        const auto start = Clock::now();
        // Describes only the Y plane at the front of the buffer, with stride equal to width; the U
        // and V planes behind it stay as drawn.
        refused = zanfor_stream_process(stream, frame.data(), kDemoGeometry.width, kDemoGeometry.width,
                                        kDemoGeometry.height, nullptr) != 0;
        // The clock spans only the library call, not the copying of the scene or the writing of
        // files.
        milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (refused) break;
    }
    zanfor_stream_free(stream);
    if (refused) throw ToolError("demo: the stream refused a frame");
    return milliseconds;
}

void print_timings(const std::vector<Setting>& settings) {
    std::printf("\nTime per frame, in milliseconds:\n\n");
    std::printf("  mode             strength     mean  fastest  slowest   frames/s\n");
    for (const Setting& setting : settings) {
        const auto& ms = setting.milliseconds;
        double sum = 0;
        for (double m : ms) sum += m;
        // Needs at least one time, as do the minimum and maximum below; run_demo ensures it by
        // refusing 0 frames. A mean of 4 ms is shown as 250 frames/s, and a mean of 0 as 0 instead
        // of dividing.
        const double mean = sum / static_cast<double>(ms.size());
        std::printf("  %u %-14s %8u %8.3f %8.3f %8.3f %10.0f\n", setting.mode,
                    setting.mode == 1 ? "dark-curve" : "black-stretch", setting.strength, mean,
                    *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                    mean > 0 ? 1000.0 / mean : 0.0);
    }
}

}  // namespace

int run_demo(const Args& args) {
    const Arguments arguments = parse_arguments(args, {"frames"}, {"quiet", "help"});
    const bool quiet = arguments.has("quiet");
    if (arguments.has("help")) {
        std::fputs(kDemoUsage, stdout);
        return kExitOk;
    }
    if (arguments.operands.size() > 1) throw UsageError("demo takes at most one folder (DIR)");
    const auto frames_text = arguments.value("frames");
    const uint64_t frame_count = frames_text ? parse_count(*frames_text, "frames") : kDefaultFrames;
    // The upper bound also makes the cast to 32 bits below lossless.
    if (frame_count < 1 || frame_count > 10000) throw UsageError("invalid --frames: use 1 to 10000");
    const std::filesystem::path folder = arguments.operands.empty() ? "zanfor-demo" : arguments.operands[0];

    std::error_code error;
    // A folder that already exists is not an error, so the demo can be run again into the same
    // place.
    std::filesystem::create_directories(folder, error);
    if (error) throw ToolError(folder.string() + ": cannot create the folder: " + error.message());

    const auto count = static_cast<uint32_t>(frame_count);
    if (!quiet)
        std::printf("zanfor demo: a dark %ux%u scene of %u frames (%.1f s at %u frames/s)\n", kDemoGeometry.width,
                kDemoGeometry.height, count, static_cast<double>(count) / kDemoFramesPerSecond, kDemoFramesPerSecond);
    // The whole scene is held in memory at 622,080 bytes a frame, about 15.6 MB for 25 frames, and
    // each setting below holds a second copy while it runs.
    std::vector<std::vector<uint8_t>> scene(count, std::vector<uint8_t>(kDemoGeometry.frame_bytes()));
    for (uint32_t i = 0; i < count; ++i) draw_demo_frame(i, count, scene[i].data());
    write_y4m(folder / "scene.y4m", scene);

    std::vector<Setting> settings;
    for (uint32_t mode : {1u, 2u}) {
        for (uint32_t strength : kDemoStrengths) {
            Setting setting{mode, strength,
                            std::string(mode == 1 ? "dark-curve" : "black-stretch") + "-s" + std::to_string(strength) +
                                ".y4m",
                            {}};
            // enhance_all overwrites its frames; without the copy each setting would enhance the
            // result of the one before.
            std::vector<std::vector<uint8_t>> frames = scene;
            setting.milliseconds = enhance_all(frames, mode, strength);
            if (strength == kVideoStrength) write_y4m(folder / setting.file, frames);
            // Moved from only here, after its file name has been used for the video.
            settings.push_back(std::move(setting));
        }
    }

    std::vector<std::string> pictures;
    for (uint32_t strength : kDemoStrengths) {
        const std::string name = "compare-s" + std::to_string(strength) + ".png";
        OutputFile out((folder / name).string(), nullptr);
        // The middle frame is number 12 of 25, and 0 when there is just one. Only its luma is
        // read, which lies at the start of the buffer.
        write_png(render_comparison(scene[count / 2].data(), kDemoGeometry.width, kDemoGeometry.height, strength),
                  out);
        pictures.push_back(name);
    }

    if (quiet) return kExitOk;
    print_timings(settings);

    // Only for display: if the absolute path cannot be found, the folder is printed as it was
    // given.
    const std::filesystem::path shown = std::filesystem::absolute(folder, error).lexically_normal();
    std::printf("\nFiles in %s:\n", (error ? folder : shown).string().c_str());
    std::printf("  %-24s the original scene\n", "scene.y4m");
    for (const Setting& setting : settings) {
        if (setting.strength != kVideoStrength) continue;
        std::printf("  %-24s mode %u (%s), strength %u\n", setting.file.c_str(), setting.mode,
                    setting.mode == 1 ? "dark-curve" : "black-stretch", setting.strength);
    }
    for (std::size_t i = 0; i < pictures.size(); ++i)
        std::printf("  %-24s frame %u: original, mode 1, mode 2 at strength %u\n", pictures[i].c_str(), count / 2,
                    kDemoStrengths[i]);
    // The file name is spelled out here and in the usage text, so both must change along with
    // kVideoStrength.
    std::printf("Play a video with, for example: ffplay %s\n", (folder / "dark-curve-s6.y4m").string().c_str());
    return kExitOk;
}

}  // namespace zanfor::cli
