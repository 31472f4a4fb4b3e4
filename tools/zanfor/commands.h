// SPDX-License-Identifier: BSD-2-Clause
// The subcommands; each takes the arguments after its name and returns the
// exit status. Errors are thrown as ToolError or UsageError.
#pragma once

#include <string>
#include <vector>

namespace zanfor::cli {

using Args = std::vector<std::string>;

int run_enhance(const Args& args);
int run_inspect(const Args& args);
int run_compare(const Args& args);
int run_demo(const Args& args);
int run_scenes(const Args& args);

extern const char* const kEnhanceUsage;
extern const char* const kInspectUsage;
extern const char* const kCompareUsage;
extern const char* const kDemoUsage;
extern const char* const kScenesUsage;

}  // namespace zanfor::cli
