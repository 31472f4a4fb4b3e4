// SPDX-License-Identifier: BSD-2-Clause
// The choice of frame passes: one ordered table of paths, the last one the
// CPU can run, as for the library's own passes.
#include "frame_passes.h"
#include "frame_passes_c.h"

#if ZANFOR_X86_PATHS
#include "x86/frame_passes_x86.h"
#endif
#if ZANFOR_NEON_PATHS
#include "arm/frame_passes_neon.h"
#endif

namespace zanfor::stream {
namespace {

// Gathers each instruction set's passes into a constant table and picks one by CPU features. The
// build's path macros decide which tables exist, while the features decide at run time which one
// is used. A lookup hands the feature bits to last_runnable over kPaths and returns a reference to
// the chosen table, which has static storage and so stays valid.
constexpr FramePasses kScalarPasses{
    "c",          view_bytes_c, view_words_c,     average_bytes_c,  gate_mask_bytes_c, gate_mask_words_c,
    map_bytes_c,  map_words_c,  map_band_bytes_c, map_band_words_c,
};

// Pastes the suffix onto each pass name and makes it the table's name string. Initialisation is by
// position, so the order here must follow the fields of FramePasses.
#define ZANFOR_STREAM_PASS_TABLE(isa)                                                                       \
    FramePasses {                                                                                            \
        #isa, view_bytes_##isa, view_words_##isa, average_bytes_##isa, gate_mask_bytes_##isa,              \
            gate_mask_words_##isa, map_bytes_##isa, map_words_##isa, map_band_bytes_##isa,                 \
            map_band_words_##isa                                                                             \
    }

#if ZANFOR_X86_PATHS
constexpr FramePasses kSse2Passes = ZANFOR_STREAM_PASS_TABLE(sse2);
constexpr FramePasses kAvx2Passes = ZANFOR_STREAM_PASS_TABLE(avx2);
#endif
#if ZANFOR_AVX512_PATHS
constexpr FramePasses kAvx512Passes = ZANFOR_STREAM_PASS_TABLE(avx512);
#endif
#if ZANFOR_NEON_PATHS
constexpr FramePasses kNeonPasses = ZANFOR_STREAM_PASS_TABLE(neon);
#endif

#undef ZANFOR_STREAM_PASS_TABLE

// Later entries win, so a new path belongs after those it should replace. The scalar entry
// requires no features and therefore fits any CPU.
constexpr FramePassPath kPaths[] = {
    {&kScalarPasses, 0},
#if ZANFOR_X86_PATHS
    {&kSse2Passes, kSse2Path},
    {&kAvx2Passes, kAvx2Path},
#endif
#if ZANFOR_AVX512_PATHS
    {&kAvx512Passes, kAvx512Path},
#endif
#if ZANFOR_NEON_PATHS
    {&kNeonPasses, kNeonPath},
#endif
};

}  // namespace

const FramePasses& scalar_frame_passes() { return kScalarPasses; }

std::span<const FramePassPath> compiled_frame_pass_paths() { return kPaths; }

const FramePasses& frame_passes_for(uint32_t features) {
    return *last_runnable(std::span<const FramePassPath>(kPaths), features).passes;
}

const FramePasses& active_frame_passes() { return frame_passes_for(cached_cpu_features()); }

}  // namespace zanfor::stream
