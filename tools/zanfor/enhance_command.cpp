// SPDX-License-Identifier: BSD-2-Clause
#include <cstdio>

#include "arguments.h"
#include "commands.h"
#include "frame_enhance.h"
#include "frame_pipeline.h"
#include "output_file.h"
#include "progress.h"
#include "tool_error.h"

namespace zanfor::cli {

const char* const kEnhanceUsage =
    "usage: zanfor enhance IN OUT [--mode MODE] [--strength S] [options]\n"
    "\n"
    "Enhances the luma of every frame of IN and writes OUT in the same format.\n"
    "IN and OUT may be - for standard input and output.\n"
    "\n"
    "  --mode MODE       dark-curve (or 1) or black-stretch (or 2, the default)\n"
    "  --strength S      0 (no change) to 10 (default 5)\n"
    "  --size WxH        read IN as raw YUV of this size\n"
    "  --format F        raw layout: yuv420p (default), yuvj420p, nv12, nv21, yuv422p,\n"
    "                    yuvj422p, yuv411p, yuv444p, yuvj444p, yuva444p, gray\n"
    "  --threads N       frames enhanced at once (default 0: one per processor, at most 8)\n"
    "  -q, --quiet       no progress line\n"
    "\n"
    "Formats: Y4M (8-bit C420jpeg, C420mpeg2, C420paldv, C420, C422, C411, C444,\n"
    "C444alpha, Cmono; odd sizes too), raw YUV, PGM (P5) and PPM (P6) with 8-bit samples,\n"
    "PNG (8-bit grey or RGB, with or without alpha). OUT has the format of IN.\n";

namespace {

// Frames in the ring beyond one per worker: one being read, one being
// written and two more so that a stall on either side does not starve the
// workers at once. At 1920x1080 4:2:0 twelve frames are 37 MB.
constexpr std::size_t kFramesBesideWorkers = 4;

}  // namespace

int run_enhance(const Args& args) {
    const Arguments arguments = parse_arguments(args, {"mode", "strength", "size", "format", "threads"}, {"quiet", "help"});
    if (arguments.has("help")) {
        std::fputs(kEnhanceUsage, stdout);
        return kExitOk;
    }
    if (arguments.operands.size() != 2) throw UsageError("enhance needs an input and an output (IN OUT)");
    const auto mode_text = arguments.value("mode");
    const uint32_t mode = mode_text ? parse_mode(*mode_text) : kDefaultMode;
    const uint32_t strength = strength_or(arguments, kDefaultStrength);
    const auto raw = raw_layout(arguments);
    const auto threads_text = arguments.value("threads");
    const uint64_t threads = threads_text ? parse_count(*threads_text, "threads") : 0;
    if (threads > 64) throw UsageError("invalid --threads: use 0 (automatic) to 64");
    const unsigned workers = worker_count(static_cast<unsigned>(threads));

    InputFile in(arguments.operands[0]);
    // With several workers each reads its own frame's planes from a file;
    // with one, the reader thread reads them while the worker enhances.
    in.set_deferred_reads(workers > 1);
    // Planes that are never changed go from a file to the output without
    // being read into this process.
    in.set_pass_through(true);
    const auto input = open_frame_input(in, raw);
    refuse_other_format_name(arguments.operands[1], input->format_name());
    OutputFile out(arguments.operands[1], &in.identity());
    const auto output = input->make_output(out);
    ProgressLine progress(!arguments.has("quiet"));

    FramePipeline pipeline(workers, workers + kFramesBesideWorkers);
    uint64_t done = 0;
    FrameStages stages;
    stages.read = [&](Frame& frame) { return input->read(frame); };
    // No per-frame step needs the frames before it yet; such a step goes in
    // stages.judge, and must then complete_frame first.
    stages.process = [&](Frame& frame) {
        complete_frame(frame);
        enhance_frame(frame, mode, strength, in.name());
    };
    stages.write = [&](Frame& frame) {
        output->write(frame);
        progress.update(++done, input->frame_count());
    };
    pipeline.run(stages);
    output->finish();
    progress.finish();
    return kExitOk;
}

}  // namespace zanfor::cli
