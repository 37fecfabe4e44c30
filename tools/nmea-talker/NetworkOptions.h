#pragma once

#include "platform/serial/NetworkName.h"

#include <string>

namespace talker {

// The address of --tcp-listen: "PORT" (on the loopback address, 127.0.0.1),
// "ADDRESS:PORT" or ":PORT" (every address); port 0 lets the system pick one.
// Throws UsageError.
serial::HostPort ParseListenAddress(const std::string& Text);

// The destination of --udp-send: "HOST:PORT". Throws UsageError.
serial::HostPort ParseSendAddress(const std::string& Text);

} // namespace talker
