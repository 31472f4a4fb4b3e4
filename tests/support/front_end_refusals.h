// SPDX-License-Identifier: BSD-2-Clause
// The settings every front end refuses out loud
// (stream/tests/front_end_refusals.txt), for a front end's test: the test
// spells each option its own way and checks its own message. Header-only,
// so that a test links whichever form of the stream layer it needs.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zanfor_stream.h"

namespace testing_support {

struct FrontEndRefusal {
    std::string line;  // as written, for SCOPED_TRACE
    bool unknown = false;  // no setting has that name; else the setting exists, but not the value
    std::string option;    // with dashes
    std::string value;
    const ZanforSettingInfo* setting = nullptr;  // nullptr for an unknown one

    // The stream layer's words for the refused value, with the option as
    // the front end spells it: "invalid SPELLED 'VALUE': use RULE".
    std::string refused_value(const std::string& spelled) const {
        return "invalid " + spelled + " '" + value + "': use " + setting->rule;
    }
};

// Every case of the file. The calling test fails when the file cannot be
// read or holds no case, or when the stream layer knows an unknown
// setting's name or not a refused one's.
inline std::vector<FrontEndRefusal> front_end_refusals() {
    std::vector<FrontEndRefusal> cases;
    std::ifstream file(ZANFOR_FRONT_END_REFUSALS);
    if (!file.good()) ADD_FAILURE() << "cannot read " << ZANFOR_FRONT_END_REFUSALS;
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::string kind, option, value;
        if (!(fields >> kind >> option >> value) || kind.starts_with("#")) continue;
        const ZanforSettingInfo* setting = zanfor_setting_find(option.c_str());
        if (kind == "unknown" && setting == nullptr)
            cases.push_back({line, true, option, value, nullptr});
        else if (kind == "refused" && setting != nullptr)
            cases.push_back({line, false, option, value, setting});
        else
            ADD_FAILURE() << "not a case the stream layer agrees with: " << line;
    }
    if (cases.empty()) ADD_FAILURE() << "no case in " << ZANFOR_FRONT_END_REFUSALS;
    return cases;
}

}  // namespace testing_support
