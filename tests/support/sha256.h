// SPDX-License-Identifier: BSD-2-Clause
// SHA-256 (FIPS 180-4) for the tests' golden digests, with no dependency.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

class Sha256 {
  public:
    Sha256();
    void update(const uint8_t* data, std::size_t size);
    // The digest as 64 lower-case hexadecimal digits; ends the use.
    std::string hex_digest();

  private:
    void compress(const uint8_t block[64]);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    uint64_t total_bytes_ = 0;
};

}  // namespace testing_support
