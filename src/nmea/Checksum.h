#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nmea {

// The XOR of Body's bytes: the text between a sentence's start character and its '*'.
std::uint8_t Checksum(std::string_view Body);

// The value of two hex digits (either letter case); nullopt when either is not one.
std::optional<std::uint8_t> HexByte(char High, char Low);

// Two upper-case hex digits, as a sentence carries its checksum.
std::array<char, 2> HexDigits(std::uint8_t Value);

} // namespace nmea
