// SPDX-License-Identifier: BSD-2-Clause
// zanfor: contrast enhancement of video and pictures from the command line.
#include <cstdio>
#include <exception>
#include <string>

#include "commands.h"
#include "interrupt.h"
#include "printable_text.h"
#include "tool_error.h"
#include "zanfor_container.h"
#include "zanfor_stream.h"

namespace {

using namespace zanfor::cli;

// Picks a command by its name, runs it and turns its result or its exception into the exit status.
// main installs the signal handling first, then hands the words after the command to dispatch,
// which returns the status of the run_ function it calls. Errors travel as exceptions up to main,
// which alone prints them: UsageError ends in the usage status, and other standard exceptions in
// the failure status.
constexpr const char* kUsage =
    "usage: zanfor COMMAND [ARGS]\n"
    "\n"
    "Contrast enhancement of the luma of video and pictures.\n"
    "\n"
    "Commands:\n"
    "  enhance IN OUT [--mode M] [--strength S]\n"
    "                                         enhance every frame of IN into OUT\n"
    "  inspect IN [--strength S] [--json]     per-frame statistics and parameters of both modes\n"
    "  scenes IN [--json]                     the frames where a run may be split\n"
    "  compare IN OUT.png [--frame N] [--strength S]\n"
    "                                         one picture: original, mode 1, mode 2,\n"
    "                                         with histograms and tone curves\n"
    "  demo [DIR]                             synthesise a dark scene and enhance it\n"
    "                                         (default DIR: ./zanfor-demo)\n"
    "\n"
    "  zanfor COMMAND --help    options of a command\n"
    "  zanfor --version         versions of the tool and of the code that enhances\n"
    "\n"
    "Modes: dark-curve (1) deepens the shadows below a threshold taken from the\n"
    "mean brightness; black-stretch (2) stretches the range above a black level\n"
    "taken from the histogram and lifts the deepest shadows (the default).\n"
    "Strength 0..10, 5 by default.\n"
    "Exit status: 0 success, 1 failure, 2 bad command line.\n";

// The stream library does all the enhancing: its version and the vector
// path its kernels take on this CPU.
int print_version() {
    // The string from build_note is a temporary that lives until the printf call has ended, so its
    // c_str may be passed here.
    std::printf("zanfor %s\nstream library %s (kernels: %s)\n%s\n", ZANFOR_TOOL_VERSION, zanfor_stream_version(),
                zanfor_stream_kernels(), zanfor::media::container::build_note().c_str());
    return kExitOk;
}

int dispatch(const std::string& command, const Args& args) {
    if (command == "enhance") return run_enhance(args);
    if (command == "inspect") return run_inspect(args);
    if (command == "scenes") return run_scenes(args);
    if (command == "compare") return run_compare(args);
    if (command == "demo") return run_demo(args);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (command == "--version" || command == "-V") return print_version();
    throw UsageError("unknown command '" + printable(command) + "'");
}

}  // namespace

int main(int argc, char** argv) {
    // Without a command the usage text goes to stderr with the usage status, whereas a request for
    // help prints it to stdout and succeeds.
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // Comes before dispatch so that the handlers are in place before a command can create an
    // output file.
    handle_interrupts();
    // With a command alone argc is 2, both pointers are equal and the list is empty.
    const Args args(argv + 2, argv + argc);
    // The first handler that matches wins, so a type derived from another one caught here has to
    // stay above it.
    try {
        return dispatch(argv[1], args);
    } catch (const UsageError& error) {
        const std::string command = argv[1];
        // Decides which help to point to: a bad option of scenes suggests 'zanfor scenes --help',
        // an unknown command just 'zanfor --help'. A command added to dispatch needs its name here
        // too.
        const bool known = command == "enhance" || command == "inspect" || command == "scenes" ||
                           command == "compare" || command == "demo";
        std::fprintf(stderr, "zanfor: %s\nTry 'zanfor %s--help'.\n", error.what(), known ? (command + " ").c_str() : "");
        return kExitUsage;
    } catch (const ToolError& error) {
        std::fprintf(stderr, "zanfor: %s\n", error.what());
        return kExitFailure;
    } catch (const std::exception& error) {
        // Catches what the library throws as well, such as std::bad_alloc, so that it ends with a
        // message and a status instead of std::terminate.
        std::fprintf(stderr, "zanfor: %s\n", error.what());
        return kExitFailure;
    }
}
