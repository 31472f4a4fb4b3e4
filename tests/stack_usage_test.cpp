// SPDX-License-Identifier: BSD-2-Clause
// No library call needs more than 16 KiB of stack, on any path: the calls
// run on a thread whose stack is a buffer filled with a pattern, and the
// deepest byte that lost the pattern shows how much was used. A thread that
// makes no call gives the start-up share (thread descriptor, thread-local
// storage) to take off. Sanitizers enlarge every frame, so they skip it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "black_stretch.h"
#include "dark_curve.h"
#include "kernel_table.h"

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <pthread.h>
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#endif

namespace {

constexpr std::size_t kStackBytes = 256 * 1024;
constexpr uint8_t kPattern = 0xA5;
constexpr std::size_t kLimit = 16 * 1024;

struct Work {
    bool calls;
};

void* run(void* argument) {
    if (!static_cast<Work*>(argument)->calls) return nullptr;
    const uint32_t features = zanfor::detect_cpu_features();
    const struct {
        uint32_t width, height;
    } sizes[] = {{176, 144}, {352, 288}, {1917, 1088}};
    std::vector<uint8_t> plane(1920u * 1088u);
    for (const zanfor::KernelPath& path : zanfor::compiled_kernel_paths()) {
        if ((path.required & features) != path.required) continue;
        for (const auto& size : sizes) {
            for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<uint8_t>(i * 7 % 251);
            zanfor::dark_curve_enhance(*path.kernels, plane.data(), size.width, size.width, size.height, 10);
            zanfor::black_stretch_enhance(*path.kernels, plane.data(), size.width, size.width, size.height, 10);
        }
    }
    return nullptr;
}

// Bytes of the stack buffer a thread running `work` wrote.
std::size_t stack_used(Work work) {
    std::vector<uint8_t> stack(kStackBytes, kPattern);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack.data(), stack.size());
    pthread_t thread;
    if (pthread_create(&thread, &attributes, run, &work) != 0) return kStackBytes;
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
#ifdef VALGRIND_MAKE_MEM_DEFINED
    // Memcheck marks a finished thread's stack unreadable; it is ours again.
    VALGRIND_MAKE_MEM_DEFINED(stack.data(), stack.size());
#endif
    // The stack grows down from the end of the buffer.
    std::size_t untouched = 0;
    while (untouched < stack.size() && stack[untouched] == kPattern) ++untouched;
    return stack.size() - untouched;
}

TEST(StackUsage, EveryPathStaysWithin16KiB) {
    const std::size_t start_up = stack_used({false});
    const std::size_t with_calls = stack_used({true});
    ASSERT_LT(start_up, kStackBytes);
    const std::size_t used = with_calls - start_up;
    std::printf("stack used by the library's calls: %zu bytes (thread start-up: %zu)\n", used, start_up);
    EXPECT_LE(used, kLimit);
}

}  // namespace
#endif
