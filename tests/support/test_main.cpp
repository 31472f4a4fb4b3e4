// SPDX-License-Identifier: BSD-2-Clause
// GoogleTest main that fixes one random seed per run and prints it, so that
// a failure on random planes can be replayed with ZANFOR_TEST_SEED=<seed>.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "guarded_plane.h"

namespace testing_support {
namespace {

uint32_t choose_seed() {
    if (const char* fixed = std::getenv("ZANFOR_TEST_SEED")) return static_cast<uint32_t>(std::stoul(fixed, nullptr, 0));
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

uint32_t g_seed = 0;

}  // namespace

uint32_t run_seed() { return g_seed; }

}  // namespace testing_support

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing_support::g_seed = testing_support::choose_seed();
    std::printf("random seed: %u (replay with ZANFOR_TEST_SEED=%u)\n", testing_support::g_seed,
                testing_support::g_seed);
    return RUN_ALL_TESTS();
}
