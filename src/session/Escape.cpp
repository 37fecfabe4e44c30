#include "Escape.h"

#include <optional>

namespace session {

namespace {

bool Printable(unsigned char Byte)
{
    return Byte >= 0x20 && Byte <= 0x7E;
}

std::optional<int> HexValue(char Digit)
{
    if (Digit >= '0' && Digit <= '9')
        return Digit - '0';
    if (Digit >= 'A' && Digit <= 'F')
        return Digit - 'A' + 10;
    if (Digit >= 'a' && Digit <= 'f')
        return Digit - 'a' + 10;
    return std::nullopt;
}

} // namespace

std::string EscapeBytes(std::string_view Bytes)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(Bytes.size() + Bytes.size() / 8 + 8);
    for (const char c : Bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            text += "\\\\";
        } else if (Printable(byte)) {
            text += c;
        } else {
            text += "\\x";
            text += Digits[byte >> 4];
            text += Digits[byte & 0x0F];
        }
    }
    return text;
}

std::string UnescapeBytes(std::string_view Text)
{
    std::string bytes;
    bytes.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (!Printable(static_cast<unsigned char>(c)))
            throw FormatError("a byte outside printable ASCII at column " + std::to_string(i + 1));
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (i + 1 < Text.size() && Text[i + 1] == '\\') {
            bytes += '\\';
            ++i;
            continue;
        }
        const auto high = i + 2 < Text.size() && Text[i + 1] == 'x' ? HexValue(Text[i + 2]) : std::nullopt;
        const auto low = i + 3 < Text.size() && high ? HexValue(Text[i + 3]) : std::nullopt;
        if (!low)
            throw FormatError("a backslash that starts neither \\xNN nor \\\\ at column " + std::to_string(i + 1));
        bytes += static_cast<char>(*high * 16 + *low);
        i += 3;
    }
    return bytes;
}

} // namespace session
