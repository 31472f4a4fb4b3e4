// SPDX-License-Identifier: BSD-2-Clause
// zanfor on video in containers, through FFmpeg's libraries: fixtures made
// here by ffmpeg from lavfi sources, results read back with ffprobe. Every
// stream but the video comes out packet for packet; the video keeps its
// timestamps and tags, and with a lossless encoder its luma is the stream
// layer's and its chroma the input's.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "cli_harness.h"
#include "zanfor_container.h"

namespace cli_test {
namespace {

class Containers : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        if (!zanfor::media::container::available()) GTEST_SKIP() << "built without FFmpeg's libraries";
        if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
        write_file(path("subtitles.srt"), std::string("1\n00:00:00,000 --> 00:00:00,300\nOne\n\n"
                                                      "2\n00:00:00,300 --> 00:00:00,700\nTwo\n"));
        write_file(path("metadata.txt"), std::string(";FFMETADATA1\ntitle=Fixture\n"
                                                     "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=300\ntitle=First\n"
                                                     "[CHAPTER]\nTIMEBASE=1/1000\nSTART=300\nEND=800\ntitle=Second\n"));
    }

    // Runs ffmpeg quietly; fails the test when it fails.
    void ffmpeg(const std::string& args) const {
        const RunResult run = shell("ffmpeg -nostdin -hide_banner -v error -y " + args);
        ASSERT_EQ(run.status, 0) << args << "\n" << run.err;
    }
    // The values of key in what ffprobe prints, in order.
    std::vector<std::string> probe_values(const std::string& file, const std::string& args,
                                          const std::string& key) const {
        const std::string text = probe(file, args);
        std::vector<std::string> values;
        for (std::size_t at = text.find(key + "="); at != std::string::npos; at = text.find(key + "=", at + 1)) {
            const std::size_t from = at + key.size() + 1;
            values.push_back(text.substr(from, text.find_first_of("|\n", from) - from));
        }
        return values;
    }
    std::string probe(const std::string& file, const std::string& args) const {
        const RunResult run = shell("ffprobe -v error " + args + " -of compact " + quoted(file));
        EXPECT_EQ(run.status, 0) << file << ": " << run.err;
        return run.out;
    }
    // A clip of 20 frames (VFR unless constant) with a sine track, and
    // subtitles, chapters and metadata where named.
    void make_clip(const std::string& name, const std::string& video, const std::string& audio,
                   const std::string& subtitles, bool constant_rate = false, const std::string& size = "192x144",
                   const std::string& pixel_format = "yuv420p") const {
        std::string args = "-f lavfi -i testsrc2=size=" + size + ":rate=25:duration=0.8 -f lavfi -i sine=duration=0.8 ";
        if (!subtitles.empty()) args += "-i subtitles.srt ";
        args += "-i metadata.txt -map 0 -map 1 ";
        if (!subtitles.empty()) args += "-map 2 -c:s " + subtitles + " -disposition:s forced ";
        const std::string meta = subtitles.empty() ? "2" : "3";
        args += "-map_metadata " + meta + " -map_chapters " + meta + " ";
        // Frames 4, 8, 12, ... come a frame late: a variable frame rate.
        if (!constant_rate) args += "-vf \"setpts='(N+floor(N/4))/25/TB'\" -fps_mode vfr ";
        args += "-c:v " + video + " -pix_fmt " + pixel_format + " -color_primaries bt709 -color_trc bt709 -colorspace bt709 ";
        args += "-c:a " + audio + " -metadata:s:a language=fra " + name;
        ffmpeg(args);
    }
    // The decoded video as raw 4:2:0 planes.
    Bytes decoded(const std::string& file, const std::string& pixel_format = "yuv420p") const {
        ffmpeg("-i " + file + " -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt " + pixel_format + " " + file +
               ".yuv");
        return read_file(path(file + ".yuv"));
    }
};

// With FFmpeg's libraries or without, the tool says what it reads.
TEST_F(CliTest, SaysWhichContainersItReads) {
    const bool built = zanfor::media::container::available();
    const RunResult version = zanfor("--version");
    EXPECT_NE(version.out.find(built ? "containers: through FFmpeg's libraries (libavformat "
                                     : "containers: none (built without FFmpeg's libraries"),
              std::string::npos)
        << version.out;
    write_file(path("in.mp4"), std::string("\0\0\0\x18" "ftypisom not really a film", 30));
    const RunResult run = zanfor("enhance -q in.mp4 out.mp4");
    EXPECT_EQ(run.status, built ? 1 : 2);
    EXPECT_NE(run.err.find(built ? "in.mp4: unknown format: not Y4M, PGM, PPM or PNG, nor a container FFmpeg's libraries can read"
                                 : "out.mp4: this zanfor was built without FFmpeg's libraries and cannot write MP4"),
              std::string::npos)
        << run.err;
    if (!built) {
        const RunResult read = zanfor("inspect -q in.mp4");
        EXPECT_EQ(read.status, 1);
        EXPECT_NE(read.err.find("in.mp4: unknown format: not Y4M, PGM, PPM or PNG; this zanfor was built without FFmpeg's libraries, "
                                "so it cannot read MP4, Matroska"),
                  std::string::npos)
            << read.err;
    }
    EXPECT_EQ(listing(), std::vector<std::string>{"in.mp4"});
}

struct ContainerCase {
    std::string name;
    std::string extension;
    std::string video;      // the input's encoder
    std::string audio;
    std::string subtitles;  // empty: none
    std::string expected;   // the codec of the output's video
    bool constant_rate;     // AVI keeps no variable frame rate
    // Matroska with Opus moves every time by the codec delay each time it is
    // written, in FFmpeg's own stream copy too: the times to expect are
    // that copy's.
    bool times_of_copy = false;
};

void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }

class ContainerTable : public Containers, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(ContainerTable, KeepsEveryOtherStreamAndTheVideosTimesAndTags) {
    const ContainerCase& c = GetParam();
    const std::string in = "in." + c.extension, out = "out." + c.extension;
    make_clip(in, c.video, c.audio, c.subtitles, c.constant_rate);
    const RunResult run = zanfor("enhance -q " + in + " " + out);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const auto codecs = probe_values(out, "-select_streams v -show_entries stream=codec_name", "codec_name");
    EXPECT_FALSE(codecs.empty());
    for (const std::string& codec : codecs) EXPECT_EQ(codec, c.expected);
    std::string times = in;
    if (c.times_of_copy) {
        times = "copy." + c.extension;
        ffmpeg("-i " + in + " -map 0 -c copy " + times);
    }
    for (const std::string type : {"a", "s"}) {
        SCOPED_TRACE(type);
        const std::string streams = "-select_streams " + type + " -show_entries stream=index,codec_name:stream_tags=language";
        EXPECT_EQ(probe(out, streams), probe(in, streams));
        const std::string packets = "-select_streams " + type + " -show_data_hash MD5 -show_entries packet=pts_time,data_hash";
        for (const std::string key : {"pts_time", "data_hash"}) {
            const auto expected = probe_values(key == "pts_time" ? times : in, packets, key);
            EXPECT_EQ(expected.empty(), type == "s" && c.subtitles.empty());
            EXPECT_EQ(probe_values(out, packets, key), expected) << key;
        }
    }
    const std::string frames = "-select_streams v -show_entries frame=best_effort_timestamp_time";
    EXPECT_EQ(probe_values(out, frames, "best_effort_timestamp_time"),
              probe_values(times, frames, "best_effort_timestamp_time"));
    const std::string tags = "-select_streams v -show_entries stream=color_primaries,color_transfer,color_space,"
                             "color_range,width,height,pix_fmt:stream_disposition=default";
    EXPECT_EQ(probe(out, tags), probe(in, tags));
    // AVI and the MPEG-4 part 2 in it carry no colour tags.
    if (c.extension != "avi") {
        EXPECT_NE(probe(out, tags).find("color_primaries=bt709"), std::string::npos);
    }
    const std::string container = "-show_entries format_tags=title:chapter=start_time,end_time:chapter_tags=title"
                                  ":stream_disposition=forced";
    EXPECT_EQ(probe(out, container), probe(in, container));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ContainerTable,
    ::testing::Values(ContainerCase{"Mp4H264", "mp4", "libx264", "aac", "mov_text", "h264", false},
                      ContainerCase{"MkvHevc", "mkv", "libx265 -x265-params log-level=error", "aac", "subrip", "hevc",
                                    false},
                      ContainerCase{"MovH264", "mov", "libx264", "aac", "mov_text", "h264", false},
                      ContainerCase{"WebmVp9", "webm", "libvpx-vp9", "libopus", "webvtt", "vp9", false, true},
                      ContainerCase{"MpegTs", "ts", "libx264", "mp2", "", "h264", false},
                      ContainerCase{"AviMpeg4", "avi", "mpeg4", "mp3", "", "h264", true}),
    [](const ::testing::TestParamInfo<ContainerCase>& row) { return row.param.name; });

// With a lossless encoder the output's frames are the stream layer's
// enhancement of the decoded input's, luma for luma, with its chroma.
TEST_F(Containers, LosslessEncodersGiveTheStreamLayersLuma) {
    // Tagged limited range (tv) as x264 writes by default, full range, and
    // 10-bit samples without a range tag (taken as limited, as players do).
    make_clip("in.mkv", "libx264", "aac", "", true, "352x288");
    make_clip("in.mp4", "libx264", "aac", "", false, "352x288");
    make_clip("full.mkv", "libx264 -color_range pc", "aac", "", true, "352x288");
    make_clip("deep.mkv", "ffv1", "aac", "", true, "352x288", "yuv420p10le");
    Samples limited, full, deep;
    limited.range = ZANFOR_RANGE_LIMITED;
    deep.range = ZANFOR_RANGE_LIMITED;
    deep.bits = 10;
    struct Run {
        std::string in, out, options;
        Samples samples;
        std::string pixel_format = "yuv420p";
    };
    for (const Run& run : {Run{"in.mkv", "out.mkv", "--codec ffv1", limited},
                           Run{"in.mp4", "out.mp4", "--encoder-option qp=0", limited},
                           Run{"in.mp4", "ffv1.mkv", "--codec ffv1 --threads 1", limited},
                           Run{"in.mkv", "forced.mkv", "--codec ffv1 --range full", full},
                           // Read back as full range, so that ffmpeg does not convert the range.
                           Run{"full.mkv", "full_out.mkv", "--codec ffv1", full, "yuvj420p"},
                           Run{"deep.mkv", "deep_out.mkv", "--codec ffv1", deep, "yuv420p10le"}}) {
        SCOPED_TRACE(run.in + " " + run.out + " " + run.options);
        const RunResult result = zanfor("enhance -q " + run.in + " " + run.out + " " + run.options);
        ASSERT_EQ(result.status, 0) << result.err;
        expect_enhanced_video(decoded(run.in, run.pixel_format), decoded(run.out, run.pixel_format), false, 352, 288,
                              "420", 2, 5, run.samples);
    }
    // Y4M read by FFmpeg into a container: the same bytes as the tool's own reader gives.
    write_file(path("in.y4m"), make_y4m("YUV4MPEG2 W176 H144 F25:1 C420jpeg", 176, 144, "420", 3, 5));
    const RunResult run = zanfor("enhance -q in.y4m y4m.mkv --codec ffv1 --mode 1 --strength 8");
    ASSERT_EQ(run.status, 0) << run.err;
    Bytes planes = read_file(path("in.y4m"));
    planes.erase(planes.begin(), std::find(planes.begin(), planes.end(), '\n') + 1);
    for (std::size_t at = 0; at < planes.size(); at += 176 * 144 * 3 / 2)
        planes.erase(planes.begin() + static_cast<std::ptrdiff_t>(at),
                     std::find(planes.begin() + static_cast<std::ptrdiff_t>(at), planes.end(), '\n') + 1);
    expect_enhanced_video(planes, decoded("y4m.mkv"), false, 176, 144, "420", 1, 8, limited);
}

TEST_F(Containers, TheSameBytesForAnyNumberOfThreads) {
    make_clip("in.mp4", "libx264", "aac", "mov_text");
    for (const std::string settings : {"", " --smooth 5"}) {
        SCOPED_TRACE(settings);
        ASSERT_EQ(zanfor("enhance -q in.mp4 one.mp4 --threads 1" + settings).status, 0);
        ASSERT_EQ(zanfor("enhance -q in.mp4 many.mp4 --threads 7" + settings).status, 0);
        EXPECT_EQ(read_file(path("one.mp4")), read_file(path("many.mp4")));
    }
}

// The display matrix (a phone's rotation) goes with the video stream.
TEST_F(Containers, KeepsTheRotation) {
    make_clip("in.mp4", "libx264", "aac", "", true);
    Bytes bytes = read_file(path("in.mp4"));
    // tkhd's identity matrix, rotated by 90 degrees.
    const Bytes identity = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    const Bytes rotated = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0, 0, 0};
    const std::string tkhd = "tkhd";
    const auto box = std::search(bytes.begin(), bytes.end(), tkhd.begin(), tkhd.end());
    const auto matrix = std::search(box, bytes.end(), identity.begin(), identity.end());
    ASSERT_NE(matrix, bytes.end());
    std::copy(rotated.begin(), rotated.end(), matrix);
    write_file(path("in.mp4"), bytes);
    const std::string rotation = "-select_streams v -show_entries stream_side_data=rotation";
    ASSERT_NE(probe("in.mp4", rotation).find("rotation=-90"), std::string::npos) << probe("in.mp4", rotation);
    ASSERT_EQ(zanfor("enhance -q in.mp4 out.mp4").status, 0);
    EXPECT_EQ(probe("out.mp4", rotation), probe("in.mp4", rotation));
}

// inspect and compare read the container's frames as they read the same
// frames from Y4M.
TEST_F(Containers, InspectAndCompareReadContainers) {
    make_clip("in.mp4", "libx264", "aac", "mov_text");
    ffmpeg("-i in.mp4 -f yuv4mpegpipe -fps_mode passthrough in.y4m");
    const RunResult from_container = zanfor("inspect -q in.mp4 --json --smooth 3");
    const RunResult from_y4m = zanfor("inspect -q in.y4m --json --smooth 3");
    ASSERT_EQ(from_container.status, 0) << from_container.err;
    EXPECT_EQ(std::count(from_container.out.begin(), from_container.out.end(), '\n'), 20);
    EXPECT_EQ(from_container.out, from_y4m.out);

    ASSERT_EQ(zanfor("compare -q in.mp4 frame.png --frame 6").status, 0);
    ASSERT_EQ(zanfor("compare -q in.y4m y4m.png --frame 6").status, 0);
    EXPECT_EQ(read_file(path("frame.png")), read_file(path("y4m.png")));
    // Frames 0..4 are at 0, 1, 2, 3 and 5 frame times: 0.2 s is frame 4.
    ASSERT_EQ(zanfor("compare -q in.mp4 time.png --time 0.2").status, 0);
    ASSERT_EQ(zanfor("compare -q in.y4m y4m.png --frame 4").status, 0);
    EXPECT_EQ(read_file(path("time.png")), read_file(path("y4m.png")));
    const RunResult late = zanfor("compare -q in.mp4 late.png --time 9");
    EXPECT_EQ(late.status, 1);
    EXPECT_NE(late.err.find("in.mp4: has no frame at or after 9 s"), std::string::npos) << late.err;
}

// -f names the container of standard output; MP4 into a pipe is fragmented.
TEST_F(Containers, WritesANamedContainerIntoAPipe) {
    make_clip("in.mp4", "libx264", "aac", "", true);
    for (const std::string format : {"matroska", "mp4", "mpegts"}) {
        SCOPED_TRACE(format);
        const RunResult run = shell(quoted(zanfor_program()) + " enhance -q in.mp4 - -f " + format +
                                    " | ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames"
                                    " -of compact -");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("stream|codec_type=video|nb_read_frames=20\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("stream|codec_type=audio|nb_read_frames=3"), std::string::npos) << run.out;
    }
    // From a pipe to a pipe, or to a name without an extension: the input's container.
    ffmpeg("-i in.mp4 -c copy in.mkv");
    const RunResult piped = shell("cat in.mkv | " + quoted(zanfor_program()) +
                                  " enhance -q - - | ffprobe -v error -show_entries format=format_name -of csv -");
    EXPECT_EQ(piped.out, "format,\"matroska,webm\"\n") << piped.err;
    ASSERT_EQ(zanfor("enhance -q in.mkv plain").status, 0);
    EXPECT_EQ(probe("plain", "-show_entries format=format_name"), "format|format_name=matroska,webm\n");
}

// Stopped while it writes, the run leaves no output file: the film arrives
// through a FIFO that is then held open, so the input never ends, and the
// tool is stopped.
TEST_F(Containers, InterruptedRunLeavesNoFile) {
    make_clip("in.mkv", "libx264", "aac", "", true);
    const std::string holds_output =
        "ls -l /proc/$pid/fd 2>/dev/null | grep -qF -e \"$PWD/#\" -e \"$PWD/.out.mkv.zanfor-\"";
    // (A background job of a shell script ignores SIGINT, so SIGTERM stands for an interrupt.)
    for (const auto& [signal, status] : {std::pair{"TERM", 143}, std::pair{"KILL", 137}}) {
        SCOPED_TRACE(signal);
        // No handler runs on SIGKILL: only an unnamed file leaves nothing.
        const int unnamed = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY, 0600);
        if (unnamed >= 0) ::close(unnamed);
        if (std::string(signal) == "KILL" && unnamed < 0) continue;
        const RunResult run = shell("rm -f stream; mkfifo stream && (" + quoted(zanfor_program()) +
                                    " enhance -q stream out.mkv & pid=$!; exec 3<>stream; cat in.mkv >&3; for i in $(seq 200); do " + holds_output +
                                    " && break; sleep 0.05; done; " + holds_output + " && echo writing; kill -" +
                                    signal + " $pid; wait $pid; echo status $?)");
        EXPECT_EQ(run.out, "writing\nstatus " + std::to_string(status) + "\n") << run.err;
        EXPECT_EQ(listing(), (std::vector<std::string>{"in.mkv", "metadata.txt", "stream", "subtitles.srt"}));
    }
}

struct Refusal {
    std::string name;
    std::string args;  // after "enhance -q"
    int status;
    std::string message;
};

TEST_F(Containers, Refusals) {
    make_clip("in.mp4", "libx264", "aac", "", true);
    ffmpeg("-f lavfi -i sine=duration=0.5 -c:a aac sound.mka");
    // A Matroska video track whose codec no decoder knows.
    make_clip("in.mkv", "libx264", "aac", "", true);
    Bytes mkv = read_file(path("in.mkv"));
    // Cut inside the clusters; and an MP4 whose index is first, cut inside its data.
    write_file(path("short.mkv"), Bytes(mkv.begin(), mkv.begin() + static_cast<std::ptrdiff_t>(mkv.size() * 6 / 10)));
    const std::string avc = "V_MPEG4/ISO/AVC";
    const auto codec = std::search(mkv.begin(), mkv.end(), avc.begin(), avc.end());
    ASSERT_NE(codec, mkv.end());
    std::copy_n(std::string("V_ZANFOR/NOPE!!").begin(), avc.size(), codec);
    write_file(path("unknown.mkv"), mkv);
    ffmpeg("-i in.mp4 -c copy -movflags +faststart start.mp4");
    const Bytes mp4 = read_file(path("start.mp4"));
    write_file(path("short.mp4"), Bytes(mp4.begin(), mp4.begin() + static_cast<std::ptrdiff_t>(mp4.size() * 6 / 10)));
    const std::vector<std::string> fixtures = {"in.mkv",       "in.mp4",       "metadata.txt", "short.mkv",
                                               "short.mp4",    "sound.mka",    "start.mp4",    "subtitles.srt",
                                               "unknown.mkv"};
    for (const Refusal& c : std::vector<Refusal>{
             {"UnknownExtension", "in.mp4 out.jpg", 2,
              "out.jpg: the tool cannot write .jpg files; it writes .y4m, .yuv"},
             {"UnknownExtensionListsContainers", "in.mp4 out.video", 2, ".mp4, .m4v, .mov, .mkv, .webm, .avi, .ts"},
             {"ContainerIntoY4m", "in.mp4 out.y4m", 2, "out.y4m: video from a container is written into a container"},
             {"NoVideo", "sound.mka out.mkv", 1, "sound.mka: has no video stream (its streams: audio aac)"},
             {"UnknownCodec", "unknown.mkv out.mkv", 1, "unknown.mkv: video stream 0 (none) cannot be decoded"},
             {"TruncatedMatroska", "short.mkv out.mkv", 1, "short.mkv: frame "},
             {"TruncatedMp4", "short.mp4 out.mp4", 1, "short.mp4: frame "},
             {"EncoderNotBuiltIn", "in.mp4 out.mp4 --codec libzanfor264", 1,
              "--codec libzanfor264: this FFmpeg has no such video encoder"},
             {"EncoderOption", "in.mp4 out.mp4 --encoder-option nosuch=1", 1,
              "--encoder-option nosuch: libx264 has no such option"},
             {"ContainerTakesNoCodec", "in.mp4 out.mp4 --codec ffv1", 1, "out.mp4: MP4 (MPEG-4 Part 14) cannot hold ffv1"},
             {"ContainerTakesNoStream", "in.mp4 out.webm", 1, "out.webm: WebM cannot hold stream 1 of the input (audio aac)"},
             {"UnknownMuxer", "in.mp4 - -f nosuch", 2, "-f nosuch: FFmpeg's libraries know no such container"},
             {"FullDisk", "in.mp4 /dev/full -f matroska", 1, "/dev/full: write error: No space left on device"},
         }) {
        SCOPED_TRACE(c.name);
        const RunResult run = zanfor("enhance -q " + c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(listing(), fixtures);
    }
    // A cut file names what ended it, after the frames before it.
    EXPECT_NE(zanfor("enhance -q short.mkv out.mkv").err.find("the input ends early: File ended prematurely"),
              std::string::npos);
    // Into a pipe, the frames before the cut are kept, in a whole container.
    const RunResult piped = shell(quoted(zanfor_program()) + " enhance -q short.mkv - -f matroska > piped.mkv");
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(probe("piped.mkv", "-count_frames -select_streams v -show_entries stream=nb_read_frames"),
              probe("short.mkv", "-count_frames -select_streams v -show_entries stream=nb_read_frames"));
}

}  // namespace
}  // namespace cli_test
