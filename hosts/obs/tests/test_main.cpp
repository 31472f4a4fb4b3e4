// SPDX-License-Identifier: BSD-2-Clause
// Starts libobs with the module once for every test of the process.
//
//   zanfor_obs_tests --module=<zanfor-obs.so> --data=<data folder>
//   zanfor_obs_tests --search-bin=<dir> --search-data=<dir>/%module%
//
// The second form lets libobs's own module search find the module, as it
// does in the folders of a system install. Run under an X server
// (with_xvfb.sh starts one).
#include "obs_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>

namespace {

class ObsEnvironment : public ::testing::Environment {
public:
    explicit ObsEnvironment(zanfor_obs_test::ModuleLocation module) : module_(std::move(module)) {}
    void SetUp() override
    {
        const std::string failure = zanfor_obs_test::start_obs(module_);
        ASSERT_EQ(failure, "") << "libobs did not start with the module";
    }
    void TearDown() override { zanfor_obs_test::stop_obs(); }

private:
    zanfor_obs_test::ModuleLocation module_;
};

std::string option(int argc, char **argv, const char *name)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            return argv[i] + length + 1;
    }
    return "";
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    zanfor_obs_test::ModuleLocation module{option(argc, argv, "--module"), option(argc, argv, "--data")};
    const std::string search_bin = option(argc, argv, "--search-bin");
    if (search_bin.empty() == module.binary.empty()) {
        std::cerr << "give --module and --data, or --search-bin and --search-data\n";
        return 2;
    }
    if (!search_bin.empty())
        module = {search_bin, option(argc, argv, "--search-data"), true};
    ::testing::AddGlobalTestEnvironment(new ObsEnvironment(module));
    return RUN_ALL_TESTS();
}
