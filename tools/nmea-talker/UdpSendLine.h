#pragma once

#include "TalkerLine.h"

#include "platform/serial/NetworkName.h"
#include "platform/serial/OwnedFd.h"

namespace talker {

// Sends the talker's sentences as datagrams to one address, as instruments on a boat
// network do, a broadcast address included; answers from there are shown. Datagrams
// go out whether or not anyone listens, as on a real line.
class UdpSendLine : public TalkerLine {
public:
    // Throws std::system_error when Destination cannot be found or sent to.
    explicit UdpSendLine(const serial::HostPort& Destination);

    int Fd() const override { return FSocket.Get(); }
    // The name a program listening at the destination opens: "udp://127.0.0.1:10110".
    const std::filesystem::path& DevicePath() const override { return FName; }
    // Always: datagrams go out whether or not anyone listens. Takes the refusal a
    // datagram nobody took leaves pending, which poll would report at once until taken.
    bool FarEndOpen() override;

private:
    serial::OwnedFd FSocket;
    std::filesystem::path FName;
};

} // namespace talker
