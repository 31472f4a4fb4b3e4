// SPDX-License-Identifier: BSD-2-Clause
// The real-valued part of mode 1. Each line below is one IEEE 754 double
// operation rounded to nearest-even; the gain depends on the intermediate
// roundings (a chain that exact arithmetic takes to 512 gives 511 here), so
// this file is built without contraction into fused multiply-adds, with
// rounding-mode-aware optimisation, and with SSE2 rather than x87 on 32-bit
// x86. Nothing here may be merged, reordered or widened.
#include <cmath>
#include <cstdint>

#include "dark_curve.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <xmmintrin.h>

namespace zanfor {
namespace {

// Holds the caller's floating-point state for the lifetime of the object and
// computes in round-to-nearest with every exception masked meanwhile, so that
// neither a caller's rounding mode nor a trap the caller enabled reaches the
// chain (step 8 divides by zero when R is 0). The state comes back exactly,
// status flags included.
//
// Doubles live in SSE registers here, governed by MXCSR alone. It is held
// directly because some C libraries' <cfenv> functions handle only the x87
// unit. 0x1F80: all exceptions masked, round to nearest, no flush to zero.
class NearestRoundingScope {
  public:
    NearestRoundingScope() : caller_(_mm_getcsr()) { _mm_setcsr(0x1F80); }
    ~NearestRoundingScope() { _mm_setcsr(caller_); }
    NearestRoundingScope(const NearestRoundingScope&) = delete;
    NearestRoundingScope(NearestRoundingScope&&) = delete;
    NearestRoundingScope& operator=(const NearestRoundingScope&) = delete;
    NearestRoundingScope& operator=(NearestRoundingScope&&) = delete;

  private:
    unsigned caller_;
};

}  // namespace
}  // namespace zanfor
#else
#include <cfenv>

namespace zanfor {
namespace {

// As above, through the C library's floating-point environment.
class NearestRoundingScope {
  public:
    NearestRoundingScope() {
        std::feholdexcept(&caller_);
        std::fesetround(FE_TONEAREST);
    }
    ~NearestRoundingScope() { std::fesetenv(&caller_); }
    NearestRoundingScope(const NearestRoundingScope&) = delete;
    NearestRoundingScope(NearestRoundingScope&&) = delete;
    NearestRoundingScope& operator=(const NearestRoundingScope&) = delete;
    NearestRoundingScope& operator=(NearestRoundingScope&&) = delete;

  private:
    std::fenv_t caller_{};
};

}  // namespace
}  // namespace zanfor
#endif

namespace zanfor {
namespace {

int16_t saturate_to_int16(int32_t value) {
    return static_cast<int16_t>(value > INT16_MAX ? INT16_MAX : (value < INT16_MIN ? INT16_MIN : value));
}

}  // namespace

int16_t dark_curve_gain(uint32_t dark_sum, uint32_t dark_count, uint8_t threshold, uint8_t boost) {
    int32_t truncated = 0;
    {
        const NearestRoundingScope nearest;

        // Volatile inputs and output pin the chain inside the scope: no load
        // can be hoisted above the switch, no result sunk below the restore.
        volatile double in_sum = dark_sum;
        volatile double in_count = dark_count;
        volatile double in_t = threshold;
        volatile double in_half_boost = boost / 2;

        const double t = in_t;
        const double a = in_sum / in_count;                    // 1
        const double h = a + in_half_boost;                    // 2
        const double g = t - 10.0;                             // 3, exact
        const double m = g < h ? g : h;                        // 4
        const double x = (m + m) / t - 1.0;                    // 5
        const double r = std::fabs(x);                         // 6
        const double p = t * r;                                // 7
        const double o = t / p;                                // 8, +inf when r is 0
        const double k = o > 3.0 ? 3.0 : o;                    // 9
        const double q = r * k;                                // 10
        const double v = q / t;                                // 11
        const double w = v * 65536.0;                          // 12
        volatile int32_t result = static_cast<int32_t>(w);     // 13, toward zero in any mode
        truncated = result;
    }

    // 0..65536 for t >= 1. Saturating rather than wrapping: 65536 (t = 1) and
    // 32768 (t = 2) would otherwise become 0 and -32768, and a negative gain
    // brightens the samples it should darken.
    return saturate_to_int16(truncated);
}

}  // namespace zanfor
