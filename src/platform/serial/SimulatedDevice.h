#pragma once

#include "SerialDevice.h"

#include <map>
#include <string>
#include <memory>
#include <mutex>
#include <vector>

namespace serial {

// A serial device that exists only in memory, with a far end that tests drive: for
// what a pseudo-terminal cannot do (refusals, line errors, modem lines, holds).
class SimulatedPort : public std::enable_shared_from_this<SimulatedPort> {
public:
    enum class Operation {
        Open, SetQueueSizes, SetTimeouts, SetEventMask, Purge, EscapeFunction, ReadStatus,
        GetState, SetState, GetModemStatus, GetProperties, WaitEvent, Read, Write
    };

    // What the engine has done to the device.
    struct State {
        bool Open = false;
        int OpenCount = 0;
        std::uint32_t InputSize = 0;
        std::uint32_t OutputSize = 0;
        Timeouts DeviceTimeouts;
        std::uint32_t EventMask = 0;
        std::vector<std::uint32_t> Purges;
        std::vector<std::uint32_t> Escapes;
        std::uint32_t PendingErrors = 0;  // CE_ bits the next status read reports
        std::uint32_t HoldFlags = 0;
        std::uint32_t OutQueue = 0;
        DeviceControlBlock Block = DefaultDeviceControlBlock();
        int SetStateCount = 0;
        std::uint32_t ModemStatus = 0;    // MS_ bits the far end drives
        bool ModemLines = true;           // false: a device without any (as a pty)
        bool Dtr = false;
        bool Rts = false;
        bool Break = false;
        bool OutputSuspended = false;     // as after an Xoff
        std::string Input;                // received, not yet read
        std::uint32_t PendingEvents = 0;
        int EventWaits = 0;               // waits that returned events
        std::string Output;               // what the device has sent
        int Writes = 0;                   // write calls, refused ones included
        bool OutputHeld = false;          // flow control holds the line
    };

    static std::shared_ptr<SimulatedPort> Create(std::string Path = "/simulated/port");
    ~SimulatedPort();

    // Opens the device; nullptr with LastError EBUSY while it is open already.
    std::unique_ptr<Device> Open();

    // Every later call of Op fails with Error (an errno value) until cleared.
    void Refuse(Operation Op, int Error);
    void ClearRefusals();

    // The far end sends bytes: they wait in the input queue and raise EV_RXCHAR
    // (and EV_RXFLAG for the event character) when the event mask has them.
    void Receive(const std::string& Bytes);
    // Events happen, as the device would report them (only those in the mask).
    void SignalEvents(std::uint32_t Events);
    // Flow control holds the line: writes take nothing until it is released.
    void HoldOutput(bool Held);
    // Line errors for the next status read to report (and clear), without an event.
    void RaiseLineErrors(std::uint32_t Errors);
    // The far end drives the modem input lines (MS_ bits); each line that changes
    // raises its event (EV_CTS, EV_DSR, EV_RING, EV_RLSD), as a UART reports it.
    void SetModemStatus(std::uint32_t Status);
    // Whether the device has modem lines at all. Without them, as on a pseudo-terminal,
    // reading the lines and switching DTR or RTS fail with ENOTTY.
    void SetModemLines(bool Present);
    // Hold flags (bit 0 CTS .. bit 4 Xoff sent) for status reads to report.
    void SetHoldFlags(std::uint32_t Flags);

    State Snapshot() const;
    const std::string& Path() const noexcept { return FPath; }

private:
    friend class SimulatedDevice;
    explicit SimulatedPort(std::string Path);

    // Fails the call with the refusal set for Op, if any.
    bool Allowed(Operation Op) const;
    void WakeLocked();

    const std::string FPath;
    mutable std::mutex FMutex;
    State FState;
    std::map<Operation, int> FRefusals;
    int FWakeFd;
    int FWritableFd; // readable while the line takes bytes
};

} // namespace serial
