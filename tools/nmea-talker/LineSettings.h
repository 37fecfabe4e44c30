#pragma once

namespace talker {

// Raw 8N1 at Baud (one of the rates the options accept), without modem control.
// Throws std::system_error when the descriptor refuses.
void SetRawLine(int Fd, unsigned Baud);

} // namespace talker
