/*
 * NMEA checksum helpers: an XOR over the body's bytes, parsing of the two hex digits after '*',
 * and formatting of a byte back as that pair.
 */
#include "Checksum.h"

namespace nmea {
namespace {

int HexValue(char Digit)
{
    if (Digit >= '0' && Digit <= '9')
        return Digit - '0';
    if (Digit >= 'A' && Digit <= 'F')
        return Digit - 'A' + 10;
    if (Digit >= 'a' && Digit <= 'f')
        return Digit - 'a' + 10;
    // -1 flags a non-hex digit so HexByte can reject either one.
    return -1;
}

} // namespace

std::uint8_t Checksum(std::string_view Body)
{
    std::uint8_t sum = 0;
    for (const char c : Body)
        sum ^= static_cast<std::uint8_t>(c);
    return sum;
}

std::optional<std::uint8_t> HexByte(char High, char Low)
{
    const int high = HexValue(High);
    const int low = HexValue(Low);
    if (high < 0 || low < 0)
        return std::nullopt;
    // 'A' and 'f' give 10 * 16 + 15 = 175.
    return static_cast<std::uint8_t>(high * 16 + low);
}

std::array<char, 2> HexDigits(std::uint8_t Value)
{
    constexpr std::string_view digits = "0123456789ABCDEF";
    return {digits[Value >> 4], digits[Value & 0x0F]};
}

} // namespace nmea
