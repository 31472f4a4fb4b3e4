// SPDX-License-Identifier: BSD-2-Clause
#include "inspect_report.h"

#include <cstdio>

namespace zanfor::cli {

std::string inspect_table_header() {
    return "       |            mode 1: dark-curve             |   mode 2: black-stretch\n"
           " frame |  mean  threshold  boost  dark mean   gain | dark count  black level  gain\n"
           "-------+-------------------------------------------+---------------------------------\n";
}

// Strength 0 leaves every frame as it is: there are no parameters to show,
// only the frame's statistics.
std::string inspect_table_row(uint64_t frame, const FrameAnalysis& a) {
    char row[200];
    if (a.strength == 0) {
        std::snprintf(row, sizeof row, "%6llu | %5u  %9s  %5s  %9s  %5s | %10u  %11s  %4s  (strength 0: unchanged)\n",
                      static_cast<unsigned long long>(frame), a.dark_curve.mean, "-", "-", "-", "-",
                      a.black_stretch.dark_count, "-", "-");
        return row;
    }
    std::snprintf(row, sizeof row, "%6llu | %5u  %9u  %5u  %9.2f  %5d | %10u  %11u  %4u\n",
                  static_cast<unsigned long long>(frame), a.dark_curve.mean, unsigned{a.dark_curve.threshold},
                  unsigned{a.dark_curve.boost}, a.dark_mean(), int{a.dark_curve.gain}, a.black_stretch.dark_count,
                  unsigned{a.black_stretch.black_level}, unsigned{a.black_stretch.gain});
    return row;
}

std::string inspect_json_line(uint64_t frame, const FrameAnalysis& a) {
    char line[512];
    if (a.strength == 0) {
        std::snprintf(line, sizeof line,
                      "{\"frame\":%llu,\"strength\":0,\"unchanged\":true,"
                      "\"dark_curve\":{\"mean\":%u,\"threshold\":null,\"boost\":null,\"dark_mean\":null,"
                      "\"dark_count\":null,\"dark_sum\":null,\"gain\":null},"
                      "\"black_stretch\":{\"dark_count\":%u,\"search_value\":null,\"black_level\":null,"
                      "\"gain\":null}}\n",
                      static_cast<unsigned long long>(frame), a.dark_curve.mean, a.black_stretch.dark_count);
        return line;
    }
    std::snprintf(line, sizeof line,
                  "{\"frame\":%llu,\"strength\":%u,"
                  "\"dark_curve\":{\"mean\":%u,\"threshold\":%u,\"boost\":%u,\"dark_mean\":%.4f,"
                  "\"dark_count\":%u,\"dark_sum\":%u,\"gain\":%d},"
                  "\"black_stretch\":{\"dark_count\":%u,\"search_value\":%u,\"black_level\":%u,\"gain\":%u}}\n",
                  static_cast<unsigned long long>(frame), a.strength, a.dark_curve.mean,
                  unsigned{a.dark_curve.threshold}, unsigned{a.dark_curve.boost}, a.dark_mean(),
                  a.dark_curve.dark_count, a.dark_curve.dark_sum, int{a.dark_curve.gain}, a.black_stretch.dark_count,
                  unsigned{a.black_stretch.search_value}, unsigned{a.black_stretch.black_level},
                  unsigned{a.black_stretch.gain});
    return line;
}

}  // namespace zanfor::cli
