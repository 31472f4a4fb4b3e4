// SPDX-License-Identifier: BSD-2-Clause
#include <cstdio>
#include <set>
#include <string>

#include "arguments.h"
#include "commands.h"
#include "frame_pipeline.h"
#include "frame_range.h"
#include "luma_plane.h"
#include "media_choice.h"
#include "zanfor_container.h"
#include "output_file.h"
#include "progress.h"
#include "stop_signal.h"
#include "stream_enhancer.h"
#include "stream_options.h"
#include "tool_error.h"

namespace zanfor::cli {

const char* const kEnhanceUsage =
    "usage: zanfor enhance IN OUT [--mode MODE] [--strength S] [options]\n"
    "\n"
    "Enhances the luma of every frame of IN and writes OUT. Video in a container\n"
    "(MP4, Matroska, MOV, WebM, AVI, MPEG-TS, ...) is written into the container\n"
    "OUT's extension names, its video encoded again and every other stream\n"
    "(audio, subtitles, ...) copied as it is; Y4M, raw YUV and pictures are\n"
    "written in their own format. IN and OUT may be - for standard input and output.\n"
    "\n"
    "Both modes deepen the shadows and widen the contrast; neither brightens.\n"
    "black-stretch sets the black level of washed-out or foggy video and lifts the\n"
    "deepest shadows back; dark-curve deepens the regions below a threshold taken\n"
    "from the frame's own brightness. For underexposed video, which lacks light\n"
    "rather than contrast, use a brightening filter instead.\n"
    "\n"
    "  --mode MODE       dark-curve (or 1) or black-stretch (or 2, the default)\n"
    "  --strength S      0 (no change) to 10 (default 5)\n"
    "  --size WxH        read IN as raw YUV of this size\n"
    ZANFOR_RAW_FORMAT_USAGE
    "  --threads N       frames enhanced at once (default 0: one per processor, at most 8)\n"
    "  --frames A:B      only frames A to B - 1 (A: from A on), for a file enhanced\n"
    "                    in chunks: each chunk from a split point (zanfor scenes) to\n"
    "                    the next gives the frames of one whole run\n"
    ZANFOR_STREAM_OPTIONS_USAGE
    ZANFOR_CONTAINER_OPTIONS_USAGE
    "  -q, --quiet       no progress line\n"
    "\n"
    "Formats: Y4M (C420jpeg, C420mpeg2, C420paldv, C420, C422, C411, C444, C444alpha,\n"
    "Cmono, and 9- to 16-bit C420p10, C422p12, C444p16, Cmono10 and so on as ffmpeg\n"
    "writes them; odd sizes too), raw YUV, PGM (P5) and PPM (P6) with 8-bit samples,\n"
    "PNG (8- or 16-bit grey or RGB, with or without alpha), and with FFmpeg's libraries\n"
    "every container and codec they read. Y4M, raw YUV and pictures are written in the\n"
    "format of IN, or into a container OUT names.\n"
    "Frames from 176x144 to 8192x4352; Y4M's interlacing (It, Ib, Im) is honoured.\n";

namespace {

// Frames in the ring beyond one per worker: one being read, one being
// written and two more so that a stall on either side does not starve the
// workers at once. At 1920x1080 4:2:0 twelve frames are 37 MB.
constexpr std::size_t kFramesBesideWorkers = 4;
// The most the ring may hold, so that the tool stays within 64 MB at 1080p
// whatever --threads asks for; fewer workers are used when their frames
// would not fit.
constexpr std::size_t kRingBytes = std::size_t{48} << 20;

struct Ring {
    unsigned workers;
    std::size_t frames;
};

// With a look-ahead of `delay` frames, a frame is enhanced only once the
// `delay` frames after it are read and judged: the ring holds those on top
// of what the bound gives the workers, so the look-ahead costs memory, not
// workers.
Ring ring_for(unsigned workers, std::size_t frame_bytes, uint32_t delay) {
    const std::size_t fit = frame_bytes > 0 ? kRingBytes / frame_bytes : kRingBytes;
    std::size_t frames = workers + kFramesBesideWorkers;
    if (frames > fit) frames = fit < 3 ? 3 : fit;
    return {frames - 1 < workers ? static_cast<unsigned>(frames - 1) : workers, frames + delay};
}

}  // namespace

int run_enhance(const Args& args) {
    std::set<std::string> value_options{"mode",      "strength", "size",   "format",
                                        "threads",   "frames",   "codec",  "crf",
                                        "preset",    "container", "encoder-option"};
    value_options.merge(stream_option_names());
    const Arguments arguments = parse_arguments(args, value_options, {"quiet", "help"});
    if (arguments.has("help")) {
        std::fputs(kEnhanceUsage, stdout);
        return kExitOk;
    }
    if (arguments.operands.size() != 2) throw UsageError("enhance needs an input and an output (IN OUT)");
    const auto mode_text = arguments.value("mode");
    const uint32_t mode = mode_text ? parse_mode(*mode_text) : kDefaultMode;
    const uint32_t strength = strength_or(arguments, kDefaultStrength);
    const auto threads_text = arguments.value("threads");
    const uint64_t threads = threads_text ? parse_count(*threads_text, "threads") : 0;
    if (threads > 64) throw UsageError("invalid --threads: use 0 (automatic) to 64");
    const unsigned workers = worker_count(static_cast<unsigned>(threads));
    StreamEnhancer enhancer(stream_options(arguments), mode, strength);

    InputFile in(arguments.operands[0]);
    // A failed write ends the run at once, even while the reader waits on a
    // pipe whose producer has stalled.
    StopSignal stop_reading;
    in.set_stop_signal(&stop_reading);
    // With several workers each reads its own frame's planes from a file;
    // with one, the reader thread reads them while the worker enhances.
    in.set_deferred_reads(workers > 1);
    // Planes that are never changed go from a file to the output without
    // being read into this process.
    in.set_pass_through(true);
    auto input = open_input_for_output(in, arguments, arguments.operands[1]);
    if (const auto frames = arguments.value("frames")) {
        // A chunk of a film would carry every other stream of the whole film.
        if (container::is_container(*input))
            throw UsageError("--frames is for Y4M and raw input; cut a film in a container with ffmpeg -ss and -t");
        input = frames_in_range(std::move(input), parse_frame_range(*frames), in.name());
    }
    OutputFile out(arguments.operands[1], &in.identity());
    const auto output = input->make_output(out);
    ProgressLine progress(!arguments.has("quiet"));

    const Ring ring = ring_for(workers, input->geometry().frame_bytes(), enhancer.delay());
    FramePipeline pipeline(ring.workers, ring.frames);
    uint64_t done = 0;
    FrameStages stages;
    stages.read = [&](Frame& frame) { return input->read(frame); };
    // The stream's parameters depend on the frames before: they are
    // judged on the reader thread, in input order.
    if (enhancer.judges_in_order()) {
        stages.judge = [&](Frame& frame) {
            complete_frame(frame);
            if (frame.starts_stream) enhancer.start_new_scene();
            enhancer.judge(frame.number, luma_plane(frame), in.name());
        };
        stages.judged_all = [&] { enhancer.judged_all(); };
    }
    stages.process = [&](Frame& frame) {
        complete_frame(frame);
        enhancer.enhance(frame.number, luma_plane(frame), in.name());
    };
    stages.write = [&](Frame& frame) {
        output->write(frame);
        progress.update(++done, input->frame_count());
    };
    stages.stop_reading = [&] { stop_reading.raise(); };
    try {
        pipeline.run(stages);
    } catch (...) {
        output->end_after_failure();
        throw;
    }
    // Every frame holds bytes read at different times (some copied from the
    // file only when written): any change of the file since it was opened
    // may have mixed two versions, so the output is not put in place.
    in.check_unchanged();
    output->finish();
    progress.finish();
    return kExitOk;
}

}  // namespace zanfor::cli
