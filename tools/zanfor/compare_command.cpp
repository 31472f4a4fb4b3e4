// SPDX-License-Identifier: BSD-2-Clause
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "arguments.h"
#include "commands.h"
#include "compare_picture.h"
#include "luma_plane.h"
#include "output_file.h"
#include "stream_inspection.h"
#include "stream_options.h"
#include "tool_error.h"

namespace zanfor::cli {

const char* const kCompareUsage =
    "usage: zanfor compare IN OUT.png [options]\n"
    "\n"
    "Writes one PNG picture: the luma of a frame of IN, the same after mode 1\n"
    "(dark-curve) and after mode 2 (black-stretch), each with its luma histogram\n"
    "and its tone curve (input value -> output value) below it.\n"
    "\n"
    "  --frame N         the frame to show, counting from 0 (default 0)\n"
    "  --strength S      0..10 (default 5)\n"
    ZANFOR_STREAM_OPTIONS_USAGE
    "  --size WxH        read IN as raw YUV of this size\n"
    ZANFOR_RAW_FORMAT_USAGE;

int run_compare(const Args& args) {
    std::set<std::string> value_options{"frame", "strength", "size", "format"};
    value_options.merge(stream_option_names());
    const Arguments arguments = parse_arguments(args, value_options, {"help"});
    if (arguments.has("help")) {
        std::fputs(kCompareUsage, stdout);
        return kExitOk;
    }
    if (arguments.operands.size() != 2) throw UsageError("compare needs an input and an output picture (IN OUT.png)");
    const uint32_t strength = strength_or(arguments, kDefaultStrength);
    const auto frame_text = arguments.value("frame");
    const uint64_t wanted = frame_text ? parse_count(*frame_text, "frame") : 0;
    StreamInspector inspector(stream_options(arguments), strength);

    InputFile in(arguments.operands[0]);
    const auto input = open_frame_input(in, raw_layout(arguments));
    OutputFile out(arguments.operands[1], &in.identity());
    // With smoothing or bars, the wanted frame's parameters depend on the
    // frames before it, which are judged too.
    const bool judge_all = !stream_options(arguments).per_frame();
    // With a look-ahead, its report comes out only after later frames.
    Frame frame;
    HeldPlane shown;
    std::vector<InspectedFrame> ready;
    const auto wanted_report = [&] {
        return std::find_if(ready.begin(), ready.end(), [&](const InspectedFrame& r) { return r.frame == wanted; });
    };
    bool found = false;
    while (wanted_report() == ready.end() && input->read(frame)) {
        const bool is_wanted = frame.number == wanted;
        if (!is_wanted && !judge_all) continue;
        complete_frame(frame);
        if (is_wanted) {
            shown = HeldPlane(frame.number, luma_plane(frame));
            found = true;
        }
        inspector.push(frame.number, luma_plane(frame), in.name(), ready);
    }
    if (found && wanted_report() == ready.end()) inspector.finish(ready);
    if (!found) {
        throw ToolError(in.name() + ": has no frame " + std::to_string(wanted) + " (it has " +
                        std::to_string(frame.number + (frame.bytes.empty() ? 0 : 1)) + " frames, counted from 0)");
    }
    write_png(render_comparison(shown.plane, *wanted_report()), out);
    return kExitOk;
}

}  // namespace zanfor::cli
