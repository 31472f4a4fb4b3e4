// SPDX-License-Identifier: BSD-2-Clause
// libFuzzer target for pp_GetVersion. The input gives the buffer's previous
// content and which end of it touches an inaccessible page: with the
// trailing guard the buffer is exactly 21 bytes, so writing a 22nd byte
// crashes; with the leading guard the bytes past index 20 must keep their
// values. Byte 0 of the input picks the case, including a null buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/guard_page_plane.h"
#include "zanfor_rizazeridez.h"

namespace {

using testing_support::GuardedEnd;
using testing_support::GuardPagePlane;

constexpr char kExpected[PP_VERSION_BUFFER_SIZE] = "ZOLTV200R008B02D011S";
constexpr std::size_t kLargeBuffer = 64;

[[noreturn]] void fail() { __builtin_trap(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const uint8_t choice = size > 0 ? data[0] : 0;
    if (choice % 8 == 7) {
        if (pp_GetVersion(nullptr) != 1) fail();
        return 0;
    }
    const bool trailing = choice % 2 == 0;
    const std::size_t length = trailing ? PP_VERSION_BUFFER_SIZE : kLargeBuffer;
    GuardPagePlane buffer(length, trailing ? GuardedEnd::kTrailing : GuardedEnd::kLeading);
    if (!buffer.valid()) return 0;
    for (std::size_t i = 0; i < length; ++i) buffer.base()[i] = size > 1 ? data[1 + i % (size - 1)] : 0;
    uint8_t before[kLargeBuffer];
    std::memcpy(before, buffer.base(), length);

    if (pp_GetVersion(reinterpret_cast<char*>(buffer.base())) != 0) fail();
    if (std::memcmp(buffer.base(), kExpected, PP_VERSION_BUFFER_SIZE) != 0) fail();
    if (std::memcmp(buffer.base() + PP_VERSION_BUFFER_SIZE, before + PP_VERSION_BUFFER_SIZE,
                    length - PP_VERSION_BUFFER_SIZE) != 0)
        fail();
    if (!buffer.slack_intact()) fail();
    return 0;
}
