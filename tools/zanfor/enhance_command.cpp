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
    "usage: zanfor enhance IN OUT --mode MODE --strength S [options]\n"
    "\n"
    "Enhances the luma of every frame of IN and writes OUT in the same format.\n"
    "IN and OUT may be - for standard input and output.\n"
    "\n"
    "  --mode MODE       dark-curve (or 1) or black-stretch (or 2)\n"
    "  --strength S      0 (no change) to 10\n"
    "  --size WxH        read IN as raw planar YUV of this size\n"
    "  --format F        raw layout: yuv420p (default), yuv422p, yuv444p, gray\n"
    "  --threads N       frames enhanced at once (default 0: one per processor, at most 8)\n"
    "  -q, --quiet       no progress line\n"
    "\n"
    "Formats: Y4M (8-bit C420jpeg, C420mpeg2, C420paldv, C420, C422, C444, Cmono),\n"
    "raw planar YUV, PGM (P5, 8-bit), PNG (8-bit grey or RGB, with or without alpha).\n";

int run_enhance(const Args& args) {
    const Arguments arguments = parse_arguments(args, {"mode", "strength", "size", "format", "threads"}, {"quiet", "help"});
    if (arguments.has("help")) {
        std::fputs(kEnhanceUsage, stdout);
        return kExitOk;
    }
    if (arguments.operands.size() != 2) throw UsageError("enhance needs an input and an output (IN OUT)");
    const auto mode_text = arguments.value("mode");
    if (!mode_text) throw UsageError("enhance needs --mode dark-curve|black-stretch");
    const uint32_t mode = parse_mode(*mode_text);
    if (!arguments.value("strength")) throw UsageError("enhance needs --strength 0..10");
    const uint32_t strength = strength_or(arguments, 0);
    const auto raw = raw_layout(arguments);
    const auto threads_text = arguments.value("threads");
    const uint64_t threads = threads_text ? parse_count(*threads_text, "threads") : 0;
    if (threads > 64) throw UsageError("invalid --threads: use 0 (automatic) to 64");

    InputFile in(arguments.operands[0]);
    const auto input = open_frame_input(in, raw);
    OutputFile out(arguments.operands[1], &in.identity());
    const auto output = input->make_output(out);
    ProgressLine progress(!arguments.has("quiet"));

    FramePipeline pipeline(worker_count(static_cast<unsigned>(threads)),
                           [&](Frame& frame) {
                               complete_frame(frame);
                               enhance_frame(frame, mode, strength, in.name());
                           });
    uint64_t done = 0;
    pipeline.run([&](Frame& frame) { return input->read(frame); },
                 [&](Frame& frame) {
                     output->write(frame);
                     progress.update(++done, input->frame_count());
                 });
    output->finish();
    progress.finish();
    return kExitOk;
}

}  // namespace zanfor::cli
