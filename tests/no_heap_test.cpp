// SPDX-License-Identifier: BSD-2-Clause
// No library call allocates: every allocation function of the process is
// counted while the calls run.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "support/allocation_counter.h"
#include "zanfor_rizazeridez.h"

// Checks first that the counter works by counting one malloc, then runs each table entry on one
// shared plane with a count of its own. The exit code is 0 only when the probe was seen once and
// no entry allocated.
int main() {
    allocation_counter_start();
    // The volatile pointer keeps the compiler from dropping the malloc and free pair, which would
    // leave the count at 0.
    void* volatile probe = std::malloc(16);
    const int seen_probe = allocation_counter_stop();
    std::free(probe);
    if (seen_probe != 1) {
        std::printf("the allocation counter does not see malloc\n");
        return 1;
    }

    const struct {
        uint32_t width, height, stride, mode, strength;
    } calls[] = {
        {176, 144, 176, 1, 10},   {176, 144, 176, 2, 10}, {1920, 1088, 2048, 1, 5},
        {1920, 1088, 2048, 2, 5}, {353, 145, 353, 1, 1},  {200, 150, 200, 3, 5},
    };
    // Allocated before counting starts, and sized for the largest stride times height in the
    // table.
    std::vector<uint8_t> plane(2048u * 1088u);
    for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<uint8_t>(i * 7 % 251);

    int failures = 0;
    for (const auto& call : calls) {
        char version[PP_VERSION_BUFFER_SIZE];
        allocation_counter_start();
        ContrastEnhanceInterface(plane.data(), call.stride, call.width, call.height, call.mode, call.strength);
        pp_GetVersion(version);
        const int seen = allocation_counter_stop();
        // Printed after the stop, since printf may allocate a buffer.
        std::printf("%ux%u mode %u: %d allocations\n", call.width, call.height, call.mode, seen);
        // Adds one per failing call, however many allocations it made.
        failures += seen != 0;
    }
    std::printf("%d passed, %d failed\n", static_cast<int>(std::size(calls)) - failures, failures);
    return failures == 0 ? 0 : 1;
}
