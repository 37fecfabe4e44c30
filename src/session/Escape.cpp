/*
 * Turns any bytes into one line of printable ASCII and back. EscapeBytes passes bytes 0x20-0x7E
 * through, doubles a backslash and writes every other byte as a backslash, 'x' and the two digits
 * nmea::HexDigits gives. UnescapeBytes walks the text, undoes each form and throws FormatError
 * with a 1-based column for anything EscapeBytes would not write.
 */
#include "Escape.h"

#include "nmea/Checksum.h"

#include <optional>

namespace session {

namespace {

bool Printable(unsigned char Byte)
{
    return Byte >= 0x20 && Byte <= 0x7E;
}

} // namespace

std::string EscapeBytes(std::string_view Bytes)
{
    std::string text;
    // Room for the bytes plus an eighth more for escapes; a text with more escapes only costs a
    // reallocation.
    text.reserve(Bytes.size() + Bytes.size() / 8 + 8);
    for (const char c : Bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is tested before Printable because 0x5C is printable; passed through, it
        // would be read back as the start of an escape.
        if (c == '\\') {
            text += "\\\\";
        } else if (Printable(byte)) {
            text += c;
        } else {
            const auto digits = nmea::HexDigits(byte);
            text += "\\x";
            text.append(digits.data(), digits.size());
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
        // "\xNN" needs Text[i] to Text[i+3], so i + 3 must be inside Text; "\x4" at the end, or a
        // digit nmea::HexByte refuses, gives nullopt and the throw below.
        const auto byte = i + 3 < Text.size() && Text[i + 1] == 'x' ? nmea::HexByte(Text[i + 2], Text[i + 3])
                                                                    : std::nullopt;
        if (!byte)
            throw FormatError("a backslash that starts neither \\xNN nor \\\\ at column " + std::to_string(i + 1));
        bytes += static_cast<char>(*byte);
        // Three here and the loop's ++i step over all four characters of "\xNN".
        i += 3;
    }
    return bytes;
}

} // namespace session
