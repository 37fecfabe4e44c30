#pragma once

#include "QueuedDevice.h"

#include <cstddef>
#include <vector>

namespace serial {

// A network source standing in for a serial device (TcpDevice, UdpDevice). Received
// bytes go through the same input queue and events as a serial device's; the line
// configuration is kept as written, since a network has no line to apply it to, and
// modem lines and the other line functions fail as on a pseudo-terminal (ENOTTY).
class NetworkDevice : public QueuedDevice {
public:
    ~NetworkDevice() override;

    const std::string& Path() const noexcept override { return FPath; }

    bool Purge(std::uint32_t Flags) override;
    bool EscapeFunction(std::uint32_t Function) override;
    bool ReadStatus(Status& Result) override;
    bool GetState(DeviceControlBlock& Block) override;
    bool SetState(const DeviceControlBlock& Block) override;
    bool GetModemStatus(std::uint32_t& Status) override;
    bool GetProperties(CommProperties& Result) override;
    bool WaitEvent(std::uint32_t& Mask, int CancelFd) override;
    bool Read(void* Buffer, std::uint32_t Count, std::uint32_t& Done) override;
    std::uint32_t InputWaiting() override { return InputWaitingAt(FFd); }
    bool Write(const void* Data, std::uint32_t Count, std::uint32_t& Done) override;
    PollTarget WritableWait() const override;

protected:
    // Takes Fd (connected or bound, non-blocking); Path is the name it was opened by.
    NetworkDevice(int Fd, std::string Path);

    int SocketFd() const noexcept { return FFd; }

    // Room for the largest datagram; a stream is read in pieces of at most this size.
    static constexpr std::size_t receiveBufferSize = 65536;

    enum class Receipt {
        Data,     // Count bytes came (possibly 0: an empty datagram)
        Nothing,  // nothing waits now
        HungUp,   // the peer ended the connection
        Failed    // the receive failed (LastError); the source is gone
    };
    // Runs with the lock held. One receive into Into, which has receiveBufferSize
    // bytes; Room is what the input queue takes now (at least 1), which a stream reads
    // no more than.
    virtual Receipt ReceiveLocked(char* Into, std::size_t Room, std::size_t& Count) = 0;
    // Runs with the lock held. Sends as much of Count bytes as the socket takes now,
    // without waiting; false with LastError when sending failed, Done then counting
    // what was sent or dropped before.
    virtual bool SendLocked(const char* Data, std::uint32_t Count, std::uint32_t& Done) = 0;
    // Runs with the lock held. Bytes the socket has taken but not sent yet.
    virtual std::uint32_t UnsentLocked() const { return 0; }
    // Runs with the lock held, when poll reports an error or hang-up on the socket:
    // whether the source is gone for good.
    virtual bool EndedByPollError(short Revents) = 0;

private:
    // Runs with the lock held. One receive into the input queue; what it gave.
    Receipt PullOnceLocked();
    void PullLocked() override;

    int FFd;
    std::string FPath;
    DeviceControlBlock FBlock = DefaultDeviceControlBlock();
    std::vector<char> FScratch;
};

} // namespace serial
