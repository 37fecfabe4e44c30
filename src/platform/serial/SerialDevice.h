#pragma once

#include "DeviceControlBlock.h"

#include <cstdint>
#include <memory>
#include <string>

namespace serial {

// How long reads and writes may take. The engine sets "a read returns at once with
// what is waiting" (interval MAXDWORD, all else 0), which is how our devices read.
struct Timeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

// The device's line errors (CE_ bits, cleared by reading them), queue counts and
// hold flags.
struct Status {
    std::uint32_t Errors = 0;
    std::uint32_t HoldFlags = 0;   // bit 0 CTS, 1 DSR, 2 RLSD, 3 Xoff received, 4 Xoff sent
    std::uint32_t InQueue = 0;     // bytes waiting to be read
    std::uint32_t OutQueue = 0;    // bytes waiting to be sent
};

// One open serial device, opened exclusively; closing is destroying it. Every
// operation returns false on failure and leaves the errno value in LastError.
class Device {
public:
    virtual ~Device() = default;

    // The Linux device this one stands for ("/dev/pts/3"), for messages and lists.
    virtual const std::string& Path() const noexcept = 0;

    // Recommended sizes of the input and output queues, in bytes.
    virtual bool SetQueueSizes(std::uint32_t InputSize, std::uint32_t OutputSize) = 0;
    virtual bool SetTimeouts(const Timeouts& Value) = 0;
    // The device events (EV_ bits) that the event wait reports.
    virtual bool SetEventMask(std::uint32_t Mask) = 0;
    // Discards input and/or output (PURGE_ flags); the abort flags end a write in flight.
    virtual bool Purge(std::uint32_t Flags) = 0;
    // One of the extended line functions (SETDTR, CLRRTS, SETBREAK, ...).
    virtual bool EscapeFunction(std::uint32_t Function) = 0;
    // Reads the status and clears the line errors it reports.
    virtual bool ReadStatus(Status& Result) = 0;

    // The line configuration as a whole: what the device has now, and a new one
    // applied in one step (refused whole, EINVAL, when the device cannot do a part).
    virtual bool GetState(DeviceControlBlock& Block) = 0;
    virtual bool SetState(const DeviceControlBlock& Block) = 0;
    // The modem input lines (MS_ bits).
    virtual bool GetModemStatus(std::uint32_t& Status) = 0;
    virtual bool GetProperties(CommProperties& Result) = 0;

    // Waits until events of the event mask happen (Mask gets them) or CancelFd
    // becomes readable (Mask gets what the device had by then, often 0: a CancelFd
    // readable already makes the call a look without waiting). False with LastError
    // when the device can report no more events (it hung up): the caller then waits
    // for its cancel alone.
    virtual bool WaitEvent(std::uint32_t& Mask, int CancelFd) = 0;
    // Reads what is waiting, at most Count bytes, without waiting for more.
    virtual bool Read(void* Buffer, std::uint32_t Count, std::uint32_t& Done) = 0;
    // How many received bytes wait to be read, in the device's own queue and in the
    // driver; takes nothing in and leaves the line errors alone.
    virtual std::uint32_t InputWaiting() = 0;

    // Writes as much of Count bytes as the device takes now (Done, possibly 0 while
    // the line is held back) and never waits; the rest is the caller's to write
    // again once WritableWait reports room. Writing 0 bytes succeeds. A failed write
    // counts in Done what the device is done with all the same: bytes written before
    // the failure, or bytes dropped because there is nowhere to send them.
    virtual bool Write(const void* Data, std::uint32_t Count, std::uint32_t& Done) = 0;
    // What to poll (descriptor and poll events) for the device to take more bytes.
    struct PollTarget {
        int Fd;
        short Events;
    };
    virtual PollTarget WritableWait() const = 0;
};

// Opens the device a name stands for: a path as it is, or a name such as COM7
// resolved through the device namespace; a name or link target "tcp://HOST:PORT" or
// "udp://[ADDRESS]:PORT" opens a network source. Returns nullptr and sets LastError on
// failure: ENOENT when there is no such device or host, EBUSY when it is open
// elsewhere, the connection's or the port's error for a network source. Throws
// UntrustedLinksDirectory (LastError EPERM) for a name refused because others may
// change the links directory.
std::unique_ptr<Device> OpenDevice(const std::string& Name);

// The configuration a device named Name has before anyone sets it; false with
// LastError ENOENT when there is no such device.
bool GetDefaultConfig(const std::string& Name, DeviceControlBlock& Block);

} // namespace serial
