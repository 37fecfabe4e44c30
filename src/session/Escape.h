#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace session {

// A record's text that cannot be read back; what() says why and where.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes as one line of printable ASCII: every byte outside 0x20-0x7E as "\xNN" (upper-
// case hex) and a backslash as "\\", so that any bytes survive and no line breaks.
std::string EscapeBytes(std::string_view Bytes);

// The bytes EscapeBytes gave Text (hex in either case). Throws FormatError for a
// backslash that starts neither escape, and for a byte EscapeBytes never writes.
std::string UnescapeBytes(std::string_view Text);

} // namespace session
