// SPDX-License-Identifier: BSD-2-Clause
// The version query. The stored text is longer than what a caller receives:
// hosts have always been given its first 20 characters, in a 21-byte buffer.
#include <cstring>

#include "zanfor_rizazeridez.h"

namespace {

constexpr char kVersionString[] = "ZOLTV200R008B02D011SP35";
constexpr std::size_t kCopiedCharacters = PP_VERSION_BUFFER_SIZE - 1;
static_assert(sizeof kVersionString > kCopiedCharacters);

}  // namespace

extern "C" ZANFOR_API EnhanceStatus ZANFOR_CALL pp_GetVersion(char* buffer) {
    if (buffer == nullptr) return ENHANCE_STATUS_REJECTED;
    std::memcpy(buffer, kVersionString, kCopiedCharacters);
    buffer[kCopiedCharacters] = '\0';
    return ENHANCE_STATUS_OK;
}
