#pragma once

#include "TalkerLine.h"

#include "platform/serial/NetworkName.h"
#include "platform/serial/OwnedFd.h"

namespace talker {

// A TCP port the talker serves its sentences on, as a multiplexer serves NMEA: to one
// client at a time. Others wait in the listening queue until the one before has gone.
// Only a client that has connected is the far end; between clients nobody listens.
class TcpServerLine : public TalkerLine {
public:
    // Listens on Address (port 0: one the system picks). Throws std::system_error.
    explicit TcpServerLine(const serial::HostPort& Address);

    // The client's connection; -1 while there is none.
    int Fd() const override { return FClient.Get(); }
    // The name a program on this machine connects by: "tcp://127.0.0.1:10110".
    const std::filesystem::path& DevicePath() const override { return FName; }
    // Whether a client is connected, taking the next one when the last has gone.
    bool FarEndOpen() override;

private:
    bool ClientGone() const;

    serial::OwnedFd FListener;
    serial::OwnedFd FClient;
    std::filesystem::path FName;
};

} // namespace talker
