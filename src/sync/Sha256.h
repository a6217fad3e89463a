/*
 * Declares SHA-256 over bytes or text, and hex output with two characters for each byte.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cloudsync {

std::vector<std::uint8_t> sha256(std::span<const std::uint8_t> bytes);
// Lower-case hex.
std::string sha256Hex(std::string_view text);
std::string toHex(std::span<const std::uint8_t> bytes);

} // namespace cloudsync
