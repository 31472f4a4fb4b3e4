// SPDX-License-Identifier: BSD-2-Clause
// What a host reports about the code that enhances its frames.
#include "kernel_table.h"
#include "zanfor_stream.h"

#ifndef ZANFOR_STREAM_VERSION
#error "the build defines ZANFOR_STREAM_VERSION"
#endif

extern "C" {

const char* zanfor_stream_version(void) { return ZANFOR_STREAM_VERSION; }

const char* zanfor_stream_kernels(void) { return zanfor::active_kernels().name; }

}  // extern "C"
