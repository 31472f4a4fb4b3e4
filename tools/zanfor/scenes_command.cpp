// SPDX-License-Identifier: BSD-2-Clause
// zanfor scenes: the frames where a run may be split. The stream layer
// marks them (ZanforFramePlan::split_point): no frame before one changes
// the plan of that frame or any later one, so `zanfor enhance --frames A:B`
// over the chunks between consecutive split points, joined in order, gives
// the bytes of one whole run with the same options.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "arguments.h"
#include "commands.h"
#include "progress.h"
#include "stream_options.h"
#include "tool_error.h"

namespace zanfor::cli {

const char* const kScenesUsage =
    "usage: zanfor scenes IN [options]\n"
    "\n"
    "Prints the frames of IN where a run of zanfor enhance with the same options\n"
    "may be split, one a line: enhancing the chunks between them separately\n"
    "(zanfor enhance IN OUT --frames A:B) and joining the outputs in order gives\n"
    "the bytes of one whole run. Frame 0 is always one; with --smooth 0 and\n"
    "--active-area full, which judge every frame alone, every frame is one.\n"
    "\n"
    "  --json            one JSON object per line: {\"frame\": N, \"scene_cut\": BOOL}\n"
    "  -q, --quiet       no progress line\n"
    "  --mode MODE       as for enhance (the default: black-stretch)\n"
    "  --strength S      as for enhance (default 5)\n"
    "  --size WxH        read IN as raw YUV of this size\n"
    "  --format F        raw layout, as for enhance\n"
    ZANFOR_STREAM_OPTIONS_USAGE;

namespace {

struct StreamDeleter {
    void operator()(ZanforStream* stream) const { zanfor_stream_free(stream); }
};

// Frames judged alone (StreamOptions::per_frame) are each a split point.
void print_split(const ZanforFramePlan& plan, uint64_t frame, bool every_frame, bool json) {
    if (plan.split_point == 0 && !every_frame) return;
    if (json) {
        std::printf("{\"frame\": %llu, \"scene_cut\": %s}\n", static_cast<unsigned long long>(frame),
                    plan.scene_cut != 0 ? "true" : "false");
    } else {
        std::printf("%llu\n", static_cast<unsigned long long>(frame));
    }
}

}  // namespace

int run_scenes(const Args& args) {
    std::set<std::string> value_options{"mode", "strength", "size", "format"};
    value_options.merge(stream_option_names());
    const Arguments arguments = parse_arguments(args, value_options, {"json", "quiet", "help"});
    if (arguments.has("help")) {
        std::fputs(kScenesUsage, stdout);
        return kExitOk;
    }
    if (arguments.operands.size() != 1) throw UsageError("scenes needs one input (IN)");
    const auto mode_text = arguments.value("mode");
    const uint32_t mode = mode_text ? parse_mode(*mode_text) : kDefaultMode;
    const StreamOptions options = stream_options(arguments);
    ZanforStreamSettings settings = options.settings(mode, strength_or(arguments, kDefaultStrength));
    // The scenes do not depend on the look-ahead, but only a look-ahead
    // stream knows, when a plan comes out, whether the frame is a split
    // point; one without marks only the restarts that nothing earlier is
    // kept across (docs/steady-video.md, Split points).
    settings.lookahead = ZANFOR_LOOKAHEAD_ON;
    const bool every_frame = options.per_frame();
    const bool json = arguments.has("json");
    const std::unique_ptr<ZanforStream, StreamDeleter> stream(zanfor_stream_new(&settings));
    if (!stream) throw ToolError("cannot start a stream: out of memory");

    InputFile in(arguments.operands[0]);
    const auto input = open_frame_input(in, raw_layout(arguments));
    Frame frame;
    // Plans come out in frame order, with look-ahead some frames late.
    uint64_t planned = 0;
    ZanforFramePlan plan;
    // The lines on a terminal would be broken up by the progress line.
    ProgressLine progress(!arguments.has("quiet") && ::isatty(STDOUT_FILENO) != 1);
    uint64_t done = 0;
    while (input->read(frame)) {
        progress.update(++done, input->frame_count());
        complete_frame(frame);
        // A Y4M stream joined to the one before starts a scene of its own.
        if (frame.starts_stream) {
            zanfor_stream_finish(stream.get());
            while (zanfor_stream_pop(stream.get(), &plan) == 0) print_split(plan, planned++, every_frame, json);
        }
        const ZanforPlane plane = zanfor_plane_8bit(frame.luma(), frame.luma_stride(), frame.width, frame.height);
        if (zanfor_stream_push(stream.get(), &plane) != 0)
            throw ToolError(in.name() + ": frame " + std::to_string(frame.number) + ": the library refused the frame");
        while (zanfor_stream_pop(stream.get(), &plan) == 0) print_split(plan, planned++, every_frame, json);
    }
    zanfor_stream_finish(stream.get());
    while (zanfor_stream_pop(stream.get(), &plan) == 0) print_split(plan, planned++, every_frame, json);
    progress.finish();
    if (std::fflush(stdout) != 0) throw ToolError("standard output: cannot write the split points");
    return kExitOk;
}

}  // namespace zanfor::cli
