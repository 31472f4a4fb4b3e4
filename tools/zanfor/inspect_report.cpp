// SPDX-License-Identifier: BSD-2-Clause
#include "inspect_report.h"

#include <cstdio>

namespace zanfor::cli {

// The column widths here have to agree with both row formats in inspect_table_row; a change to one
// needs the same change in the others.
std::string inspect_table_header() {
    return "       |            mode 1: dark-curve             |   mode 2: black-stretch\n"
           " frame |  mean  threshold  boost  dark mean   gain | dark count  black level  gain\n"
           "-------+-------------------------------------------+---------------------------------\n";
}

// Strength 0 leaves every frame as it is: there are no parameters to show,
// only the frame's statistics.
std::string inspect_table_row(uint64_t frame, const InspectedFrame& inspected) {
    const FrameAnalysis& a = inspected.analysis;
    // The applied values are those after smoothing. Mean, boost, dark mean and dark count come
    // from the frame's own analysis instead, so one row mixes both sources.
    const ZanforModeParams& curve = inspected.plan(1).applied;
    const ZanforModeParams& stretch = inspected.plan(2).applied;
    char row[200];
    // Dashes are printed as strings with the widths of the numbers they replace, so the columns
    // stay in line.
    if (a.strength == 0) {
        std::snprintf(row, sizeof row, "%6llu | %5u  %9s  %5s  %9s  %5s | %10u  %11s  %4s  (strength 0: unchanged)\n",
                      static_cast<unsigned long long>(frame), a.dark_curve.mean, "-", "-", "-", "-",
                      a.black_stretch.dark_count, "-", "-");
        return row;
    }
    // threshold_or_black holds the threshold in the mode 1 plan and the black level in the mode 2
    // plan. The gain is printed signed for mode 1 and unsigned for mode 2, hence the cast.
    std::snprintf(row, sizeof row, "%6llu | %5u  %9u  %5u  %9.2f  %5d | %10u  %11u  %4u\n",
                  static_cast<unsigned long long>(frame), a.dark_curve.mean, curve.threshold_or_black,
                  unsigned{a.dark_curve.boost}, a.dark_mean(), curve.gain, a.black_stretch.dark_count,
                  stretch.threshold_or_black, static_cast<unsigned>(stretch.gain));
    return row;
}

namespace {

// What the stream decided beside the frame's own values: the area and the cut.
std::string stream_fields(const InspectedFrame& inspected) {
    // The area and the scene flags are taken from the mode 1 plan alone and printed once for the
    // frame.
    const ZanforFramePlan& p = inspected.plan(1);
    char fields[160];
    // The members are written without enclosing braces, because inspect_json_line puts them at the
    // end of its own object.
    std::snprintf(fields, sizeof fields, "\"area\":{\"x\":%u,\"y\":%u,\"width\":%u,\"height\":%u},\"scene_cut\":%s,"
                  "\"split_point\":%s",
                  p.area_x, p.area_y, p.area_width, p.area_height, p.scene_cut ? "true" : "false",
                  p.split_point ? "true" : "false");
    return fields;
}

}  // namespace

// Builds one complete object ending in a newline, so each line can be parsed by itself. Only
// numbers, booleans, nulls and fixed names go in, so nothing needs escaping.
std::string inspect_json_line(uint64_t frame, const InspectedFrame& inspected) {
    const FrameAnalysis& a = inspected.analysis;
    const ZanforModeParams& curve = inspected.plan(1).applied;
    const ZanforModeParams& stretch = inspected.plan(2).applied;
    char line[768];
    // The keys of the normal line are kept, with null for what does not exist at strength 0, so a
    // consumer finds the same names in both forms. "unchanged" appears only here, and "applied" is
    // null as a whole.
    if (a.strength == 0) {
        std::snprintf(line, sizeof line,
                      "{\"frame\":%llu,\"strength\":0,\"unchanged\":true,"
                      "\"dark_curve\":{\"mean\":%u,\"threshold\":null,\"boost\":null,\"dark_mean\":null,"
                      "\"dark_count\":null,\"dark_sum\":null,\"gain\":null},"
                      "\"black_stretch\":{\"dark_count\":%u,\"search_value\":null,\"black_level\":null,"
                      "\"gain\":null},\"applied\":null,%s}\n",
                      static_cast<unsigned long long>(frame), a.dark_curve.mean, a.black_stretch.dark_count,
                      stream_fields(inspected).c_str());
        return line;
    }
    // "dark_curve" and "black_stretch" at the top level hold the frame's own values, and those
    // inside "applied" the smoothed ones. The conversions give each argument the type its format
    // expects. The dark mean has four decimals here and two in the table: 12.34567 becomes 12.3457
    // and 12.35.
    std::snprintf(line, sizeof line,
                  "{\"frame\":%llu,\"strength\":%u,"
                  "\"dark_curve\":{\"mean\":%u,\"threshold\":%u,\"boost\":%u,\"dark_mean\":%.4f,"
                  "\"dark_count\":%u,\"dark_sum\":%u,\"gain\":%d},"
                  "\"black_stretch\":{\"dark_count\":%u,\"search_value\":%u,\"black_level\":%u,\"gain\":%u},"
                  "\"applied\":{\"dark_curve\":{\"threshold\":%u,\"gain\":%d},"
                  "\"black_stretch\":{\"black_level\":%u,\"gain\":%u}},%s}\n",
                  static_cast<unsigned long long>(frame), a.strength, a.dark_curve.mean,
                  unsigned{a.dark_curve.threshold}, unsigned{a.dark_curve.boost}, a.dark_mean(),
                  a.dark_curve.dark_count, a.dark_curve.dark_sum, int{a.dark_curve.gain}, a.black_stretch.dark_count,
                  unsigned{a.black_stretch.search_value}, unsigned{a.black_stretch.black_level},
                  unsigned{a.black_stretch.gain}, curve.threshold_or_black, curve.gain, stretch.threshold_or_black,
                  static_cast<unsigned>(stretch.gain), stream_fields(inspected).c_str());
    return line;
}

}  // namespace zanfor::cli
