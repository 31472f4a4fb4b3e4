// SPDX-License-Identifier: BSD-2-Clause
#include "frame_formats.h"

#include <array>

namespace zanfor_obs {
namespace {

// The reason shared by the RGB rows. It ends up in the parentheses of the filter's log line, as in
// "BGRA frames pass through unchanged (RGB, no luma plane)", so a pass_through row needs a
// non-null reason; the other rows can hold nullptr because that line is not written for them.
constexpr const char *rgb = "RGB, no luma plane";

// Alpha (I40A, I42A, YUVA, YA2L) lives in data[3] and is never touched.
// The deeper formats hold little-endian 16-bit words.
constexpr std::array<FormatRule, 21> rules{{
    {VIDEO_FORMAT_I420, "I420", LumaAccess::in_place, 0, nullptr},
    {VIDEO_FORMAT_NV12, "NV12", LumaAccess::in_place, 0, nullptr},
    {VIDEO_FORMAT_I422, "I422", LumaAccess::in_place, 0, nullptr},
    {VIDEO_FORMAT_I444, "I444", LumaAccess::in_place, 0, nullptr},
    {VIDEO_FORMAT_Y800, "Y800", LumaAccess::in_place, 0, nullptr},
    {VIDEO_FORMAT_I40A, "I40A", LumaAccess::in_place, 0, nullptr},
    {VIDEO_FORMAT_I42A, "I42A", LumaAccess::in_place, 0, nullptr},
    {VIDEO_FORMAT_YUVA, "YUVA", LumaAccess::in_place, 0, nullptr},
    {VIDEO_FORMAT_YUY2, "YUY2", LumaAccess::packed_422, 0, nullptr}, // Y0 U Y1 V
    {VIDEO_FORMAT_YVYU, "YVYU", LumaAccess::packed_422, 0, nullptr}, // Y0 V Y1 U
    {VIDEO_FORMAT_UYVY, "UYVY", LumaAccess::packed_422, 1, nullptr}, // U Y0 V Y1
    {VIDEO_FORMAT_RGBA, "RGBA", LumaAccess::pass_through, 0, rgb},
    {VIDEO_FORMAT_BGRA, "BGRA", LumaAccess::pass_through, 0, rgb},
    {VIDEO_FORMAT_BGRX, "BGRX", LumaAccess::pass_through, 0, rgb},
    {VIDEO_FORMAT_BGR3, "BGR3", LumaAccess::pass_through, 0, rgb},
    {VIDEO_FORMAT_AYUV, "AYUV", LumaAccess::pass_through, 0, "packed 4:4:4, not supported"},
    {VIDEO_FORMAT_I010, "I010", LumaAccess::in_place, 0, nullptr, 10, ZANFOR_ALIGN_LOW},
    {VIDEO_FORMAT_P010, "P010", LumaAccess::in_place, 0, nullptr, 10, ZANFOR_ALIGN_HIGH},
    {VIDEO_FORMAT_I210, "I210", LumaAccess::in_place, 0, nullptr, 10, ZANFOR_ALIGN_LOW},
    {VIDEO_FORMAT_I412, "I412", LumaAccess::in_place, 0, nullptr, 12, ZANFOR_ALIGN_LOW},
    {VIDEO_FORMAT_YA2L, "YA2L", LumaAccess::in_place, 0, nullptr, 12, ZANFOR_ALIGN_LOW},
}};

// One rule stands in for every format without a row, so the log calls them all "unknown" and does
// not say which one came.
constexpr FormatRule unknown{VIDEO_FORMAT_NONE, "unknown", LumaAccess::pass_through, 0,
                             "not a format this filter knows"};

} // namespace

// Returns a reference to a constant with static storage, so it stays valid after the call and the
// caller may hold it while it works on the frame.
const FormatRule &format_rule(video_format format)
{
    for (const FormatRule &rule : rules) {
        if (rule.format == format)
            return rule;
    }
    // VIDEO_FORMAT_NONE has no row either and ends here.
    return unknown;
}

} // namespace zanfor_obs
