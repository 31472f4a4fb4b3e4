// SPDX-License-Identifier: BSD-2-Clause
// The stream layer's options end to end: enhance gives the stream layer's
// bytes for the same options, whatever --threads; --edges library gives
// the library's; inspect shows the applied parameters, and in JSON the
// frame's own beside them, the area inside bars and the scene cuts.
#include <algorithm>
#include <array>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "support/host_stream.h"
#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

namespace cli_test {
namespace {

// The size ties several parts together: frames_of cuts its frames by width times height, and with
// bars of 8 rows the picture covers rows 8 to 151, which is the x 0, y 8, 180 by 144 area the
// inspect test spells out. Twelve frames leave four after the cut at frame 8.
constexpr uint32_t kWidth = 180, kHeight = 160, kBar = 8, kFrames = 12;

// Grey Y4M frames, 180 = 22 groups of 8 and 4 samples: a dark picture
// inside 8-row bars of 16, with a bright box on frames 4 and 5 and a cut
// to another picture at frame 8.
std::vector<Bytes> clip_frames() {
    std::vector<Bytes> frames;
    for (uint32_t f = 0; f < kFrames; ++f) {
        // The whole frame starts at the bar level of 16. The loop below skips the first and last
        // kBar rows, so they keep it.
        Bytes p(std::size_t{kWidth} * kHeight, 16);
        for (uint32_t y = kBar; y < kHeight - kBar; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                // The fine texture slides two samples to the left per frame, so neighbouring
                // frames differ even within one scene.
                const uint32_t u = x + 2 * f;
                const bool second = f >= 8;
                // The two pictures share no grey level: the first spans 24 to 59 (24 + 30 + 5 at
                // most) and the second 60 to 148 (60 + 80 + 8). Both stay above the bars' 16.
                // Narrowing that gap would make the change at frame 8 harder to tell from movement
                // within a scene.
                uint32_t v = second ? 60 + ((x / 30 + y / 20) % 3) * 40 + (u * 5 + y) % 9
                                    : 24 + ((u / 12 + y / 16) % 4) * 10 + (u * 7 + y * 3) % 6;
                // The box is 20 rows by 120 columns, 2400 of the picture's 25920 samples, and lies
                // clear of the bars. It is gone by frame 6, well before the cut.
                if ((f == 4 || f == 5) && y >= 110 && y < 130 && x >= 30 && x < 150) v = 235;
                p[std::size_t{y} * kWidth + x] = static_cast<uint8_t>(v);
            }
        frames.push_back(p);
    }
    return frames;
}

Bytes as_y4m(const std::vector<Bytes>& frames) {
    // Cmono means a frame carries luma alone, so each payload is exactly width times height bytes
    // with no chroma planes after it.
    Bytes y4m = to_bytes("YUV4MPEG2 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) + " F25:1 Cmono\n");
    for (const Bytes& f : frames) {
        const Bytes line = to_bytes("FRAME\n");
        y4m.insert(y4m.end(), line.begin(), line.end());
        y4m.insert(y4m.end(), f.begin(), f.end());
    }
    return y4m;
}

std::vector<Bytes> frames_of(const Bytes& y4m) {
    std::vector<Bytes> frames;
    // Skips the stream header, whatever its parameters. Without a newline the position ends up
    // past the data, the loop does not run and the result is empty.
    std::size_t at = static_cast<std::size_t>(std::find(y4m.begin(), y4m.end(), '\n') - y4m.begin()) + 1;
    while (at < y4m.size()) {
        // Relies on FRAME lines without parameters and on whole mono frames of the clip's size:
        // each step is 6 + 28800 = 28806 bytes.
        at += 6;  // "FRAME\n"
        frames.emplace_back(y4m.begin() + static_cast<std::ptrdiff_t>(at),
                            y4m.begin() + static_cast<std::ptrdiff_t>(at + std::size_t{kWidth} * kHeight));
        at += std::size_t{kWidth} * kHeight;
    }
    return frames;
}

// Through the stream layer as a host does it: push each frame, apply the
// plans that come out, finish at the end; the plans, in order, when asked.
std::vector<Bytes> stream_output(std::vector<Bytes> frames, const ZanforStreamSettings& settings,
                                 std::vector<ZanforFramePlan>* plans = nullptr) {
    // The frames are taken by value and moved on from here, so a caller's clip stays as it was and
    // can be used for further runs.
    return testing_support::as_a_host_streams(std::move(frames), kWidth, kHeight, settings, {}, plans);
}

// One set of command-line options and the stream settings it must amount to. An option left out of
// the text still has a value in the settings, which pins the tool's default.
struct OptionsCase {
    std::string options;
    ZanforStreamSettings settings;
};

TEST_F(CliTest, EnhanceGivesTheStreamLayersBytesWhateverTheThreads) {
    const std::vector<Bytes> frames = clip_frames();
    write_file(path("in.y4m"), as_y4m(frames));
    // The settings are listed as mode, strength, smoothing, active area, edges, range and
    // look-ahead. The dark-curve case gives no strength and expects 5; cases without --smooth
    // expect 0. The named modes must match the numbers: dark-curve is 1 and black-stretch is 2.
    for (const OptionsCase& c : std::vector<OptionsCase>{
             {"--mode 1 --strength 10", {1, 10, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_ON}},
             {"--mode 1 --strength 10 --smooth 9", {1, 10, 9, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_ON}},
             {"--mode 2 --strength 8 --smooth 5 --active-area auto --edges library",
              {2, 8, 5, ZANFOR_ACTIVE_AREA_AUTO, ZANFOR_EDGES_LIBRARY, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_ON}},
             {"--mode 1 --strength 7 --active-area auto", {1, 7, 0, ZANFOR_ACTIVE_AREA_AUTO, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_ON}},
             {"--mode black-stretch --strength 6 --smooth 4 --range limited --lookahead off",
              {2, 6, 4, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_LIMITED, ZANFOR_LOOKAHEAD_OFF}},
             {"--mode dark-curve --range full", {1, 5, 0, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_FULL, ZANFOR_LOOKAHEAD_ON}},
             {"--mode 2 --strength 8 --smooth 25 --active-area auto",
              {2, 8, 25, ZANFOR_ACTIVE_AREA_AUTO, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, ZANFOR_LOOKAHEAD_ON}},
         }) {
        SCOPED_TRACE(c.options);
        const std::vector<Bytes> expected = stream_output(frames, c.settings);
        for (const char* threads : {"1", "3", "8"}) {
            // The case's options come last, so a --range among them follows the fixed --range full
            // and is expected to replace it, as in the limited case.
            const RunResult run = zanfor("enhance --range full in.y4m out.y4m -q --threads " + std::string(threads) + " " + c.options);
            // Each run writes the same out.y4m. Stopping on a failed status keeps an earlier run's
            // output from being compared in its place.
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(frames_of(read_file(path("out.y4m"))), expected) << "--threads " << threads;
        }
    }
}

TEST_F(CliTest, LibraryEdgesGiveTheLibrarysBytes) {
    const std::vector<Bytes> frames = clip_frames();
    write_file(path("in.y4m"), as_y4m(frames));
    for (const uint32_t mode : {1u, 2u}) {
        const RunResult run = zanfor("enhance --range full in.y4m out.y4m -q --edges library --mode " + std::to_string(mode) +
                                     " --strength 9");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<Bytes> out = frames_of(read_file(path("out.y4m")));
        ASSERT_EQ(out.size(), frames.size());
        for (std::size_t f = 0; f < frames.size(); ++f) {
            // The library call works in place, so it gets a copy and the source clip stays
            // unchanged for the next mode.
            Bytes library = frames[f];
            ContrastEnhanceInterface(library.data(), kWidth, kWidth, kHeight, mode, 9);
            EXPECT_EQ(out[f], library) << "mode " << mode << " frame " << f;
        }
    }
}

// Empty parts are dropped, so a run of spaces between table columns counts as one separator and a
// blank line is not a row.
std::vector<std::string> split(const std::string& text, char separator = '\n') {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// A plain text search, not a JSON parser: the first match in the line wins, so callers cut the
// line down when a name occurs more than once. In {"threshold":42,"gain":7} the name's quote is at
// 1, the value starts at 1 + 9 + 3 = 13 and ends at the comma, giving 42. A missing name gives an
// empty string.
std::string field(const std::string& line, const std::string& name) {
    const auto at = line.find("\"" + name + "\":");
    if (at == std::string::npos) return "";
    const auto start = at + name.size() + 3;
    const auto end = line.find_first_of(",}", start);
    return line.substr(start, end - start);
}

TEST_F(CliTest, InspectShowsAppliedParametersAreaAndCuts) {
    write_file(path("in.y4m"), as_y4m(clip_frames()));
    const RunResult json = zanfor("inspect --range full in.y4m --json -q --strength 10 --smooth 25 --active-area auto");
    ASSERT_EQ(json.status, 0) << json.err;
    const auto lines = split(json.out);
    ASSERT_EQ(lines.size(), kFrames);
    // One of the two box frames is enough to set this. Without it the test would also pass if the
    // applied threshold were simply the frame's own everywhere.
    bool box_moved_own_threshold = false;
    for (std::size_t f = 0; f < lines.size(); ++f) {
        const std::string& line = lines[f];
        SCOPED_TRACE(line);
        EXPECT_NE(line.find("\"area\":{\"x\":0,\"y\":8,\"width\":180,\"height\":144}"), std::string::npos);
        EXPECT_EQ(field(line, "scene_cut"), f == 0 || f == 8 ? "true" : "false");
        const auto applied_at = line.find("\"applied\":");
        ASSERT_NE(applied_at, std::string::npos);
        // Takes the first threshold in the line, so it depends on the frame's own values being
        // printed before the applied ones.
        const std::string own = field(line, "threshold");
        const std::string applied = field(line.substr(applied_at), "threshold");
        // The box does not move the applied threshold; it moves the frame's own.
        if (f == 4 || f == 5) box_moved_own_threshold |= own != applied;
        // Both scenes must open with the frame's own threshold; a value mixed across the cut would
        // show here, since the pictures have no grey level in common.
        if (f == 0 || f == 8) {
            EXPECT_EQ(own, applied);
        }
    }
    EXPECT_TRUE(box_moved_own_threshold);
    const RunResult table = zanfor("inspect --range full in.y4m -q --strength 10 --smooth 25 --active-area auto");
    ASSERT_EQ(table.status, 0) << table.err;
    const auto rows = split(table.out);
    // Three non-empty lines precede the frame rows, so frame 4 is rows[7].
    ASSERT_EQ(rows.size(), 3u + kFrames);
    // Frames 3 and 4 apply the same threshold, gain, black level and gain,
    // the box on frame 4 notwithstanding.
    const auto applied = [&](std::size_t frame) {
        const auto words = split(rows[3 + frame], ' ');
        // Columns are counted from zero after splitting. A row with too few makes at() throw,
        // which fails the test rather than reading past the end.
        return std::vector<std::string>{words.at(3), words.at(6), words.at(9), words.at(10)};
    };
    EXPECT_EQ(applied(3), applied(4));
}

// inspect takes --lookahead as enhance and compare do (on by default): the
// applied parameters it shows are those of the stream's plans with the
// window asked for, centred or of earlier frames only.
TEST_F(CliTest, InspectShowsTheAppliedParametersOfTheWindowAskedFor) {
    const std::vector<Bytes> frames = clip_frames();
    write_file(path("in.y4m"), as_y4m(frames));
    std::vector<std::string> shown;
    for (const auto& [option, lookahead] : std::vector<std::pair<std::string, ZanforLookahead>>{
             {"--lookahead on", ZANFOR_LOOKAHEAD_ON}, {"", ZANFOR_LOOKAHEAD_ON}, {"--lookahead off", ZANFOR_LOOKAHEAD_OFF}}) {
        SCOPED_TRACE(option);
        const RunResult run = zanfor("inspect --range full in.y4m --json -q --strength 10 --smooth 5 " + option);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto lines = split(run.out);
        ASSERT_EQ(lines.size(), kFrames);
        // A stream plan belongs to one mode, while an inspect line shows both, so the clip is
        // streamed once per mode and the plans are kept at index mode - 1.
        std::array<std::vector<ZanforFramePlan>, 2> plans;
        for (const uint32_t mode : {1u, 2u})
            stream_output(frames, {mode, 10, 5, ZANFOR_ACTIVE_AREA_FULL, ZANFOR_EDGES_WHOLE, ZANFOR_RANGE_AUTO, lookahead},
                          &plans[mode - 1]);
        ASSERT_EQ(plans[0].size(), kFrames);
        ASSERT_EQ(plans[1].size(), kFrames);
        std::string applied_all;
        for (std::size_t f = 0; f < kFrames; ++f) {
            const std::string applied = lines[f].substr(lines[f].find("\"applied\":"));
            // Both modes have a gain, and field returns the first it finds. Starting the text at
            // the mode's own key makes that first gain the right one.
            const std::string curve = applied.substr(applied.find("\"dark_curve\":"));
            const std::string stretch = applied.substr(applied.find("\"black_stretch\":"));
            EXPECT_EQ(field(curve, "threshold"), std::to_string(plans[0][f].applied.threshold_or_black)) << "frame " << f;
            EXPECT_EQ(field(curve, "gain"), std::to_string(plans[0][f].applied.gain)) << "frame " << f;
            EXPECT_EQ(field(stretch, "black_level"), std::to_string(plans[1][f].applied.threshold_or_black)) << "frame " << f;
            EXPECT_EQ(field(stretch, "gain"), std::to_string(plans[1][f].applied.gain)) << "frame " << f;
            applied_all += applied;
        }
        // Entries follow the order of the options: on, default, off. A failed ASSERT above leaves
        // the test, so all three exist when they are compared below.
        shown.push_back(applied_all);
    }
    EXPECT_EQ(shown[0], shown[1]) << "the look-ahead is not on by default";
    EXPECT_NE(shown[0], shown[2]) << "the clip does not tell the windows apart";
}

}  // namespace
}  // namespace cli_test
