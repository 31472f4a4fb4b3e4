// SPDX-License-Identifier: BSD-2-Clause
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "arguments.h"
#include "commands.h"
#include "compare_picture.h"
#include "luma_plane.h"
#include "media_choice.h"
#include "progress.h"
#include "output_file.h"
#include "stream_inspection.h"
#include "stream_options.h"
#include "tool_error.h"

namespace zanfor::cli {

// Picks one frame of the input, by number or by time, and draws its luma beside the two enhanced
// versions. run_compare reads frames in order, feeds them to a StreamInspector and gathers the
// reports in ready. The loop ends once the wanted frame's report is there, which may be some
// frames after the frame itself, so its luma waits in shown until render_comparison can join the
// two. A missing frame is reported as an error before write_png sends anything to the output.
const char* const kCompareUsage =
    "usage: zanfor compare IN OUT.png [options]\n"
    "\n"
    "Writes one PNG picture: the luma of a frame of IN, the same after mode 1\n"
    "(dark-curve) and after mode 2 (black-stretch), each with its luma histogram\n"
    "and its tone curve (input value -> output value) below it.\n"
    "\n"
    "  --frame N         the frame to show, counting from 0 (default 0)\n"
    "  --time T          or the first frame at or after T seconds (video in containers)\n"
    "  --strength S      0..10 (default 5)\n"
    ZANFOR_STREAM_OPTIONS_USAGE
    "  --size WxH        read IN as raw YUV of this size\n"
    ZANFOR_RAW_FORMAT_USAGE
    "  -q, --quiet       no progress line\n";

int run_compare(const Args& args) {
    std::set<std::string> value_options{"frame", "time", "strength", "size", "format"};
    value_options.merge(stream_option_names());
    const Arguments arguments = parse_arguments(args, value_options, {"quiet", "help"});
    if (arguments.has("help")) {
        std::fputs(kCompareUsage, stdout);
        return kExitOk;
    }
    if (arguments.operands.size() != 2) throw UsageError("compare needs an input and an output picture (IN OUT.png)");
    const uint32_t strength = strength_or(arguments, kDefaultStrength);
    const auto frame_text = arguments.value("frame");
    // With --time this 0 is only a placeholder; have_wanted keeps it from being taken for frame 0.
    uint64_t wanted = frame_text ? parse_count(*frame_text, "frame") : 0;
    const auto time_text = arguments.value("time");
    if (frame_text && time_text) throw UsageError("give --frame or --time, not both");
    // A negative time: none asked for (an optional here trips GCC's -Wmaybe-uninitialized).
    const double wanted_time = time_text ? parse_seconds(*time_text) : -1.0;
    // With --time the wanted frame is known when it is read.
    bool have_wanted = wanted_time < 0;
    StreamInspector inspector(stream_options(arguments), strength);

    InputFile in(arguments.operands[0]);
    const auto input = open_input(in, arguments);
    OutputFile out(arguments.operands[1], &in.identity());
    // With smoothing or bars, the wanted frame's parameters depend on the
    // frames before it, which are judged too.
    const bool judge_all = !stream_options(arguments).per_frame();
    // With a look-ahead, its report comes out only after later frames.
    ProgressLine progress(!arguments.has("quiet"));
    Frame frame;
    HeldPlane shown;
    std::vector<InspectedFrame> ready;
    // Searches again on each call, since push and finish may add to ready and so invalidate a
    // stored iterator.
    const auto wanted_report = [&] {
        return std::find_if(ready.begin(), ready.end(),
                            [&](const InspectedFrame& r) { return have_wanted && r.frame == wanted; });
    };
    bool found = false;
    uint64_t done = 0;
    // The report is looked for before the read, so no frame is read beyond the one that brought it
    // out.
    while (wanted_report() == ready.end() && input->read(frame)) {
        progress.update(++done, input->frame_count());
        if (!have_wanted) {
            const auto time = input->time_of_last_frame();
            if (!time) throw ToolError(in.name() + ": its frames have no times; use --frame");
            // Half a microsecond of slack for times printed in decimal.
            if (*time >= wanted_time - 5e-7) {
                // Set once: later frames skip the time test and cannot replace the first one that
                // qualified.
                have_wanted = true;
                wanted = frame.number;
            }
        }
        const bool is_wanted = have_wanted && frame.number == wanted;
        if (!is_wanted && !judge_all) continue;
        complete_frame(frame);
        if (frame.starts_stream) inspector.finish(ready);  // a joined stream: a new scene
        if (is_wanted) {
            // The next read fills frame anew, and with a look-ahead more reads follow before the
            // report is out.
            shown = HeldPlane(frame.number, luma_plane(frame));
            found = true;
        }
        inspector.push(frame.number, luma_plane(frame), in.name(), ready);
    }
    progress.finish();
    // Tested before the message by number: wanted is still 0 here, so that message would name
    // frame 0 instead of the time.
    if (!found && wanted_time >= 0) throw ToolError(in.name() + ": has no frame at or after " + *time_text + " s");
    // The input may end within the look-ahead; finish brings out the reports still held back.
    if (found && wanted_report() == ready.end()) inspector.finish(ready);
    // The count comes from the last frame read: number 24 means 25 frames, and a frame without
    // bytes means 0.
    if (!found) {
        throw ToolError(in.name() + ": has no frame " + std::to_string(wanted) + " (it has " +
                        std::to_string(frame.number + (frame.bytes.empty() ? 0 : 1)) + " frames, counted from 0)");
    }
    write_png(render_comparison(shown.plane, *wanted_report()), out);
    return kExitOk;
}

}  // namespace zanfor::cli
