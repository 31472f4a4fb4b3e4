// SPDX-License-Identifier: BSD-2-Clause
#include <unistd.h>

#include <cstdio>

#include "arguments.h"
#include "commands.h"
#include "inspect_report.h"
#include "luma_plane.h"
#include "media_choice.h"
#include "progress.h"
#include "stream_inspection.h"
#include "stream_options.h"
#include "tool_error.h"

namespace zanfor::cli {

// ZANFOR_RAW_FORMAT_USAGE is a string literal joined to its neighbours at compile time, so the
// text around it has to keep its own line ends.
const char* const kInspectUsage =
    "usage: zanfor inspect IN [options]\n"
    "\n"
    "Prints, for every frame of IN (Y4M, raw YUV, a picture, or with FFmpeg's\n"
    "libraries the video of any container), the statistics and parameters each mode\n"
    "would use: mode 1 mean, threshold, boost, dark mean and gain; mode 2 dark\n"
    "count, black level and gain. Frames are numbered from 0. Threshold, black\n"
    "level and gains are those applied after smoothing; --json gives the frame's\n"
    "own beside them (\"applied\"), the judged area, whether a scene starts and\n"
    "whether a run may be split there (\"split_point\").\n"
    "\n"
    "  --strength S      the strength the parameters are for, 0..10 (default 5)\n"
    "  --json            one JSON object per line instead of a table\n"
    "  --smooth FRAMES   smooth the parameters over this many frames: 0 (off, the\n"
    "                    default) to 250; restarts at scene cuts\n"
    "  --active-area A   full (default), or auto: only the picture inside steady\n"
    "                    letterbox or pillarbox bars\n"
    "  --range R         auto (default), full or limited: see enhance --help\n"
    "  --lookahead L     on (default): a smoothing window centred on each frame;\n"
    "                    off: earlier frames only, as live players do\n"
    "  --size WxH        read IN as raw YUV of this size\n"
    ZANFOR_RAW_FORMAT_USAGE
    "  -q, --quiet       no progress line\n";

// Runs the whole command: reads each frame, passes its luma to the inspector and prints reports as
// they become ready, which may be later than the frame they describe.
int run_inspect(const Args& args) {
    const Arguments arguments =
        parse_arguments(args, {"strength", "size", "format", "smooth", "active-area", "range", "lookahead"}, {"json", "quiet", "help"});
    // Handled before the operand check, so that --help works without an input.
    if (arguments.has("help")) {
        std::fputs(kInspectUsage, stdout);
        return kExitOk;
    }
    if (arguments.operands.size() != 1) throw UsageError("inspect needs one input (IN)");
    const uint32_t strength = strength_or(arguments, kDefaultStrength);
    const bool json = arguments.has("json");
    // Built before the input is opened, so an error in these options is reported without touching
    // the file.
    StreamInspector inspector(stream_options(arguments), strength);

    // Declared before input, and therefore destroyed after the reader that was opened on it.
    InputFile in(arguments.operands[0]);
    const auto input = open_input(in, arguments);
    // A table on the terminal would be broken up by the progress line.
    ProgressLine progress(!arguments.has("quiet") && ::isatty(STDOUT_FILENO) != 1);
    if (!json) std::fputs(inspect_table_header().c_str(), stdout);
    Frame frame;
    uint64_t done = 0;
    std::vector<InspectedFrame> ready;
    // Prints however many reports are waiting, possibly none. The progress line thus counts frames
    // printed, not frames read.
    const auto print_ready = [&] {
        for (const InspectedFrame& inspected : ready) {
            const std::string line = json ? inspect_json_line(inspected.frame, inspected)
                                          : inspect_table_row(inspected.frame, inspected);
            std::fputs(line.c_str(), stdout);
            progress.update(++done, input->frame_count());
        }
        // Emptied so that the next call does not print the same frames again.
        ready.clear();
    };
    while (input->read(frame)) {
        complete_frame(frame);
        if (frame.starts_stream) {
            // A joined stream: the earlier frames' reports are ready, and a new scene starts.
            inspector.finish(ready);
            // Printed before the first frame of the joined stream is pushed, which keeps the
            // output in stream order.
            print_ready();
        }
        inspector.push(frame.number, luma_plane(frame), in.name(), ready);
        print_ready();
    }
    // The input has ended, so reports still held back for later frames have to be completed now;
    // without this call they would be missing from the output.
    inspector.finish(ready);
    print_ready();
    progress.finish();
    // Standard output is buffered, so a full disk may show only at the flush, while ferror still
    // remembers a failed write from earlier in the loop. Either one turns an incomplete report
    // into an error instead of a successful exit.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw ToolError("standard output: write error");
    return kExitOk;
}

}  // namespace zanfor::cli
