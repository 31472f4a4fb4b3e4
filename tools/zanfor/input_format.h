// SPDX-License-Identifier: BSD-2-Clause
// Tells the container of an input from its first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zanfor::cli {

enum class InputFormat { kY4m, kPng, kPgm };

// How many leading bytes detect_input_format needs at most.
inline constexpr std::size_t kFormatHeadBytes = 16;

// Throws ToolError naming source when head is empty or matches no format.
InputFormat detect_input_format(std::span<const uint8_t> head, const std::string& source);

}  // namespace zanfor::cli
