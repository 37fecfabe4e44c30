#pragma once

#include <string>
#include <string_view>

namespace talker {

// Received bytes as a person can read them: printable ASCII as it is, CR as <CR>,
// LF as <LF> and a line break, anything else as <0xHH>. Each byte stands alone, so
// pieces can be shown as they come.
std::string ReadableBytes(std::string_view Bytes);

} // namespace talker
