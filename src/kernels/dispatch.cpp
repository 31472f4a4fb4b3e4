// Chooses the per-sample passes for the running CPU. Detection reads only
// the CPU itself, never a file or the environment, and runs on first use
// rather than at load time; a race between threads only repeats it.
#include <atomic>

#include "c/passes_c.h"
#include "kernel_table.h"

namespace zanfor {
namespace {

constexpr KernelTable kScalarKernels{
    "c", brightness_sum_c, dark_stats_c, dark_curve_rewrite_c, histogram_c, black_stretch_rewrite_c,
};

}  // namespace

const KernelTable& scalar_kernels() { return kScalarKernels; }

const KernelTable& kernels_for(uint32_t /*features*/) { return kScalarKernels; }

uint32_t detect_cpu_features() { return 0; }

const KernelTable& active_kernels() {
    // 0 means not yet detected; a detected set always has this bit.
    constexpr uint32_t kDetected = 1u << 31;
    static constinit std::atomic<uint32_t> cached{0};
    uint32_t features = cached.load(std::memory_order_relaxed);
    if (features == 0) {
        features = detect_cpu_features() | kDetected;
        cached.store(features, std::memory_order_relaxed);
    }
    return kernels_for(features & ~kDetected);
}

}  // namespace zanfor
