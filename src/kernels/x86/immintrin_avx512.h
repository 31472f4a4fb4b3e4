// SPDX-License-Identifier: BSD-2-Clause
// <immintrin.h> for the AVX-512 files. GCC 12's AVX-512 intrinsics that
// narrow or widen a register (casts, extracts, inserts) start from a
// self-initialised "undefined" value, which its own uninitialised-value
// warnings then flag inside the header; they are silenced for the header's
// lines only. Include before anything else that includes <immintrin.h>.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
