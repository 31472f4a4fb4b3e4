// SPDX-License-Identifier: BSD-2-Clause
// One enhancement call of one path on the photo content, for counting its
// instructions: valgrind --tool=callgrind --toggle-collect='zanfor::*_enhance*'
//   zanfor_one_call <mode 1|2> <path name> <width> <height> [stride]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "black_stretch.h"
#include "dark_curve.h"
#include "kernel_table.h"
#include "kernel_variants.h"
#include "scenes.h"

// Looks up a kernel table by name, runs it once in place on the first photo frame at strength 10,
// and prints the status and first sample. The exit code is 2 for missing arguments or an unknown
// name, and otherwise the status of the enhancement.
int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <mode> <path> <width> <height> [stride]\n", argv[0]);
        return 2;
    }
    const auto mode = static_cast<uint32_t>(std::atoi(argv[1]));
    const auto width = static_cast<uint32_t>(std::atoi(argv[3]));
    const auto height = static_cast<uint32_t>(std::atoi(argv[4]));
    const auto stride = argc > 5 ? static_cast<uint32_t>(std::atoi(argv[5])) : width;
    const zanfor::KernelTable* table = nullptr;
    // The search does not stop at a match: if two tables share a name the later one wins, so a
    // variant takes precedence over a compiled path.
    for (const auto list : {zanfor::compiled_kernel_paths(), bench::kernel_variants()})
        for (const zanfor::KernelPath& path : list)
            if (std::strcmp(path.kernels->name, argv[2]) == 0) table = path.kernels;
    if (table == nullptr) {
        std::fprintf(stderr, "no path named %s in this build\n", argv[2]);
        return 2;
    }
    bench::Scene scene = bench::photo_frames(width, height, stride).front();
    // Any mode but 1 selects black stretch, including the 0 that atoi gives for text without a
    // number.
    auto* enhance = mode == 1 ? zanfor::dark_curve_enhance : zanfor::black_stretch_enhance;
    const uint8_t status = enhance(*table, scene.bytes.data(), stride, width, height, 10);
    std::printf("%s mode %u %ux%u: status %u, first sample %u\n", table->name, mode, width, height, status,
                scene.bytes[0]);
    return status;
}
