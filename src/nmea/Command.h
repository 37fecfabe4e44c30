#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A sentence the user types to send: "PMTK220,1000" or "$PMTK220,1000*1F".
namespace nmea {

struct TypedChecksum {
    std::uint8_t Typed = 0;
    std::uint8_t Computed = 0;   // what the text before the '*' needs
    bool Right() const { return Typed == Computed; }
};

// The checksum the line ends with ("*hh", either letter case) beside the one its text
// needs; nullopt when it ends otherwise.
std::optional<TypedChecksum> TypedChecksumOf(std::string_view Line);

// The bytes to send for Line: '$' before it unless it starts with '$' or '!'; then,
// unless it ends with a typed "*hh" (sent as typed, right or wrong: warn first with
// TypedChecksumOf), '*' and the checksum; then CR LF.
std::string FrameCommand(std::string_view Line);

} // namespace nmea
