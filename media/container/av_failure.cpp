// SPDX-License-Identifier: BSD-2-Clause
#include "av_failure.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

#include "media_error.h"

namespace zanfor::media::container {
namespace {

// Keeps what FFmpeg logs at error level and joins it to the text of its error codes. The log
// callback stores the newest line in one string and, when a demuxer logged it, in a second.
// av_failure() empties the first and take_input_error() the second, so consuming one leaves the
// other. The mutex guards both, as FFmpeg may log from codec threads. Nothing is kept until
// capture_av_log() has run.
std::mutex g_mutex;
std::string g_last_error;   // guarded by g_mutex
std::string g_input_error;  // the last a demuxer logged; guarded by g_mutex

bool from_demuxer(void* context) {
    if (context == nullptr) return false;
    const AVClass* item = *static_cast<const AVClass* const*>(context);
    if (item == nullptr) return false;
    // One class can serve demuxers and muxers alike, as AVFormatContext's does, so the callback
    // that looks at the instance goes before the fixed category.
    const AVClassCategory category = item->get_category ? item->get_category(context) : item->category;
    return category == AV_CLASS_CATEGORY_DEMUXER;
}

extern "C" void keep_errors(void* context, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR) return;
    char line[512];
    int prefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // "[matroska @ 0x55...] " says nothing to a user.
    if (const auto bracket = text.find("] "); text.starts_with("[") && bracket != std::string::npos)
        text.erase(0, bracket + 2);
    const bool demuxer = from_demuxer(context);
    const std::lock_guard lock(g_mutex);
    g_last_error = text;
    if (demuxer) g_input_error = text;
}

}  // namespace

void capture_av_log() { av_log_set_callback(keep_errors); }

std::string av_failure(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    std::string result(text);
    const std::lock_guard lock(g_mutex);
    // A logged line equal to the code's text is not repeated. It is cleared either way, so a later
    // failure cannot carry an older message.
    if (!g_last_error.empty() && g_last_error != result) result += " (" + g_last_error + ")";
    g_last_error.clear();
    return result;
}

std::string take_input_error() {
    const std::lock_guard lock(g_mutex);
    return std::exchange(g_input_error, {});
}

void check_av(int code, const std::string& what) {
    if (code < 0) throw MediaError(what + ": " + av_failure(code));
}

}  // namespace zanfor::media::container
