// SPDX-License-Identifier: BSD-2-Clause
// The planes the stream layer takes, in one place.
#pragma once

#include <cstdint>

#include "zanfor_rizazeridez.h"
#include "zanfor_stream.h"

namespace zanfor::stream {

// The library's own limits: a frame within them is judged as the library
// judges it.
constexpr uint32_t kLibraryMaxWidth = ENHANCE_MAX_WIDTH, kLibraryMaxHeight = ENHANCE_MAX_HEIGHT;

// Frames above the library's largest are not taken yet: they need the
// decimated view.
constexpr uint32_t kMaxWidth = kLibraryMaxWidth, kMaxHeight = kLibraryMaxHeight;

constexpr bool size_accepted(uint32_t width, uint32_t height) {
    return width >= ENHANCE_MIN_WIDTH && width <= kMaxWidth && height >= ENHANCE_MIN_HEIGHT && height <= kMaxHeight;
}

// Depths the stream layer takes so far.
constexpr bool bits_accepted(uint32_t bits) { return bits == 8; }

}  // namespace zanfor::stream
