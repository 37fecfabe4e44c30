#pragma once

#include "NetworkDevice.h"
#include "NetworkName.h"

#include <memory>

namespace serial {

// A connection to a TCP server, such as a multiplexer that serves NMEA on port 10110.
// The peer closing the connection is a hang-up, as when a serial device goes away.
class TcpDevice final : public NetworkDevice {
public:
    // Connects to Server within a few seconds, trying each address the host stands
    // for; nullptr with LastError set on failure (ENOENT for an unknown host, else the
    // connection's error: ECONNREFUSED, ETIMEDOUT, ...). Name is what it was opened by.
    static std::unique_ptr<TcpDevice> Open(const std::string& Name, const HostPort& Server);

private:
    using NetworkDevice::NetworkDevice;

    Receipt ReceiveLocked(char* Into, std::size_t Room, std::size_t& Count) override;
    bool SendLocked(const char* Data, std::uint32_t Count, std::uint32_t& Done) override;
    std::uint32_t UnsentLocked() const override;
    bool EndedByPollError(short Revents) override;
};

} // namespace serial
