/*
 * Maps each byte on its own to readable text, keeping no state from one call to the next.
 */
#include "ReadableBytes.h"

namespace talker {

std::string ReadableBytes(std::string_view Bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(Bytes.size());
    for (char c : Bytes) {
        // Unsigned, so a byte above 0x7F picks its hex digits by its real value instead of going
        // negative.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r') {
            text += "<CR>";
        } else if (byte == '\n') {
            text += "<LF>\n";
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            text += "<0x";
            text += hex[byte >> 4];
            text += hex[byte & 0xF];
            text += '>';
        }
    }
    return text;
}

} // namespace talker
