// SPDX-License-Identifier: BSD-2-Clause
#include "media_choice.h"

#include "input_format.h"
#include "printable_text.h"
#include "tool_error.h"
#include "zanfor_container.h"
#include "zanfor_media.h"

namespace zanfor::cli {
namespace {

// An empty input goes to the tool's own readers too, which say it is empty.
bool own_format(InputFile& in, const Arguments& arguments) {
    const auto head = in.peek(kFormatHeadBytes);
    return raw_layout(arguments).has_value() || head.empty() || container_of(head).has_value();
}

// Gathers the encoder's options into one request. Only the crf range and the KEY=VALUE form are
// checked here; codec, preset and the option names pass on as they were given.
container::EncoderRequest encoder_request(const Arguments& arguments) {
    container::EncoderRequest request;
    request.codec = arguments.value("codec");
    if (const auto crf = arguments.value("crf")) {
        const uint64_t level = parse_count(*crf, "crf");
        // Checked while still 64 bits wide: cast first, 4294967296 would become 0 and be accepted.
        if (level > 63) throw UsageError("invalid --crf '" + printable(*crf) + "': use a whole number from 0 to 63");
        request.crf = static_cast<uint32_t>(level);
    }
    request.preset = arguments.value("preset");
    for (const auto& [name, value] : arguments.sequence) {
        // The option may be repeated, so the whole sequence is walked and other names are skipped,
        // instead of asking for one value.
        if (name != "encoder-option") continue;
        // Splits at the first equals sign, so a value may hold more of them: a=b=c gives key a and
        // value b=c. An empty value passes, an empty key does not.
        const auto equals = value.find('=');
        if (equals == std::string::npos || equals == 0)
            throw UsageError("invalid --encoder-option '" + printable(value) + "': use KEY=VALUE");
        request.options.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    }
    return request;
}

}  // namespace

std::unique_ptr<FrameInput> open_input(InputFile& in, const Arguments& arguments) {
    if (own_format(in, arguments)) return open_frame_input(in, raw_layout(arguments));
    // The output request stays empty because these callers only read frames.
    return container::open_input(in, {});
}

std::unique_ptr<FrameInput> open_input_for_output(InputFile& in, const Arguments& arguments, const std::string& out) {
    const OutputName name = output_name(out);
    const auto named = arguments.value("container");
    const bool containers = container::available();
    // Asked before knows_muxer, so that a build without the libraries gives the true reason and
    // not an unknown container name.
    if (named && !containers)
        throw UsageError("-f " + printable(*named) + ": this zanfor was built without FFmpeg's libraries and writes no containers");
    if (named && !container::knows_muxer(*named))
        throw UsageError("-f " + printable(*named) + ": FFmpeg's libraries know no such container (ffmpeg -muxers lists them)");
    if (name.kind == OutputName::kUnknown && !named) {
        throw UsageError(printable(out) + ": the tool cannot write ." + printable(std::string(extension_of(out))) +
                         " files; it writes " + output_extensions(containers) +
                         (containers ? " (or name a container with -f)" : ""));
    }
    const bool to_container = named || name.kind == OutputName::kContainer;
    // -f without the libraries has been refused above, so only the extension can have asked for a
    // container here, and name.format can be shown.
    if (to_container && !containers) {
        throw UsageError(printable(out) + ": this zanfor was built without FFmpeg's libraries and cannot write " +
                         std::string(name.format) + "; it writes " + output_extensions(false));
    }
    // The tool's own reader serves only when the output is no container either; the name must then
    // agree with the input's format, as nothing converts between those formats.
    if (own_format(in, arguments) && !to_container) {
        auto input = open_frame_input(in, raw_layout(arguments));
        refuse_other_format_name(out, input->format_name());
        return input;
    }
    // A raw layout makes own_format true, so this is reached only when raw input would go into a
    // container.
    if (raw_layout(arguments)) throw UsageError("--size and --format are for raw YUV input, which is written as raw YUV");
    // The message lists the containers alone by cutting the own formats off the full list. That
    // needs output_extensions(true) to begin with output_extensions(false), followed by a
    // separator of two characters.
    if (name.kind == OutputName::kFormat)
        throw UsageError(printable(out) + ": video from a container is written into a container (" +
                         output_extensions(true).substr(output_extensions(false).size() + 2) + "), not as " +
                         std::string(name.format));
    container::OutputRequest request;
    // A name given with -f wins over the container that the extension stands for.
    request.muxer = named ? *named : std::string(name.muxer);
    request.encoder = encoder_request(arguments);
    return container::open_input(in, request);
}

}  // namespace zanfor::cli
