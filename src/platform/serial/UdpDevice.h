#pragma once

#include "NetworkDevice.h"
#include "NetworkName.h"
#include "SocketAddress.h"

#include <memory>

namespace serial {

// A UDP port that takes datagrams from anyone who can reach it, broadcasts included,
// as instruments on a boat network send them. What is written goes to the sender of
// the last datagram received; before the first there is nobody to send to, and a
// write then fails and is dropped, never kept for whoever sends first.
class UdpDevice final : public NetworkDevice {
public:
    // Binds Local (an empty host is every address of the machine), exclusively:
    // nullptr with LastError set on failure (EADDRINUSE when another has the port).
    static std::unique_ptr<UdpDevice> Open(const std::string& Name, const HostPort& Local);

private:
    using NetworkDevice::NetworkDevice;

    Receipt ReceiveLocked(char* Into, std::size_t Room, std::size_t& Count) override;
    bool SendLocked(const char* Data, std::uint32_t Count, std::uint32_t& Done) override;
    bool EndedByPollError(short Revents) override;

    SocketAddress FLastSender;
};

} // namespace serial
