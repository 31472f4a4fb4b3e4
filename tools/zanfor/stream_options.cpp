// SPDX-License-Identifier: BSD-2-Clause
#include "stream_options.h"

#include "printable_text.h"
#include "tool_error.h"

namespace zanfor::cli {

std::set<std::string> stream_option_names() { return {"smooth", "active-area", "edges"}; }

StreamOptions stream_options(const Arguments& arguments) {
    StreamOptions options;
    if (const auto text = arguments.value("smooth")) {
        const bool digits = !text->empty() && text->size() <= 3 &&
                            text->find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stoul(*text) > ZANFOR_STREAM_MAX_SMOOTH)
            throw UsageError("invalid --smooth '" + printable(*text) + "': use a whole number of frames from 0 (off) to " +
                             std::to_string(ZANFOR_STREAM_MAX_SMOOTH));
        options.smooth_frames = static_cast<uint32_t>(std::stoul(*text));
    }
    if (const auto text = arguments.value("active-area")) {
        if (*text == "full") {
            options.active_area = ZANFOR_ACTIVE_AREA_FULL;
        } else if (*text == "auto") {
            options.active_area = ZANFOR_ACTIVE_AREA_AUTO;
        } else {
            throw UsageError("invalid --active-area '" + printable(*text) + "': use auto or full");
        }
    }
    if (const auto text = arguments.value("edges")) {
        if (*text == "whole") {
            options.edges = ZANFOR_EDGES_WHOLE;
        } else if (*text == "library") {
            options.edges = ZANFOR_EDGES_LIBRARY;
        } else {
            throw UsageError("invalid --edges '" + printable(*text) + "': use whole or library");
        }
    }
    return options;
}

}  // namespace zanfor::cli
