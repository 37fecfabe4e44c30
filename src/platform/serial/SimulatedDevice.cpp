/*
 * Keeps a serial device entirely in memory. SimulatedPort holds the far end's State and the test
 * controls, and the SimulatedDevice it opens applies each engine call to that same State under the
 * port's mutex. Most device calls go through Apply, which checks the refusal table first, so a
 * refused call fails with its errno and leaves State as it was. The far-end calls set
 * PendingEvents bits and add to the wake eventfd, which WaitEvent polls together with the caller's
 * cancel descriptor. Open refuses with EBUSY while a device is open, and the device's destructor
 * marks the port closed again.
 */
#include "SimulatedDevice.h"

#include "SerialConstants.h"
#include "platform/core/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace serial {

class SimulatedDevice final : public Device {
public:
    explicit SimulatedDevice(std::shared_ptr<SimulatedPort> Port) : FPort(std::move(Port)) {}

    // Clearing Open lets the port be opened again. The shared pointer keeps the port alive while
    // this device exists.
    ~SimulatedDevice() override
    {
        std::lock_guard lock(FPort->FMutex);
        FPort->FState.Open = false;
    }

    const std::string& Path() const noexcept override { return FPort->Path(); }

    bool SetQueueSizes(std::uint32_t InputSize, std::uint32_t OutputSize) override
    {
        return Apply(SimulatedPort::Operation::SetQueueSizes, [&](SimulatedPort::State& s) {
            s.InputSize = InputSize;
            s.OutputSize = OutputSize;
        });
    }

    bool SetTimeouts(const Timeouts& Value) override
    {
        return Apply(SimulatedPort::Operation::SetTimeouts, [&](SimulatedPort::State& s) { s.DeviceTimeouts = Value; });
    }

    bool SetEventMask(std::uint32_t Mask) override
    {
        return Apply(SimulatedPort::Operation::SetEventMask, [&](SimulatedPort::State& s) { s.EventMask = Mask; });
    }

    bool Purge(std::uint32_t Flags) override
    {
        return Apply(SimulatedPort::Operation::Purge, [&](SimulatedPort::State& s) {
            s.Purges.push_back(Flags);
            // Only the receive-side flags drop queued input. Other flags are just recorded, since
            // Write never queues output.
            if (Flags & (PURGE_RXABORT | PURGE_RXCLEAR))
                s.Input.clear();
        });
    }

    bool EscapeFunction(std::uint32_t Function) override
    {
        // Codes outside SETXOFF..CLRBREAK fail with EINVAL before any refusal check, so a bad code
        // fails even while EscapeFunction is refused.
        if (Function < SETXOFF || Function > CLRBREAK) {
            SetLastError(EINVAL);
            return false;
        }
        // DTR and RTS need modem lines. Break and Xon/Xoff still succeed on a device without them.
        if (!ModemLinesPresent() && (Function == SETDTR || Function == CLRDTR || Function == SETRTS || Function == CLRRTS)) {
            SetLastError(ENOTTY);
            return false;
        }
        return Apply(SimulatedPort::Operation::EscapeFunction, [&](SimulatedPort::State& s) {
            s.Escapes.push_back(Function);
            switch (Function) {
            case SETDTR: s.Dtr = true; break;
            case CLRDTR: s.Dtr = false; break;
            case SETRTS: s.Rts = true; break;
            case CLRRTS: s.Rts = false; break;
            case SETBREAK: s.Break = true; break;
            case CLRBREAK: s.Break = false; break;
            case SETXOFF: s.OutputSuspended = true; break;
            case SETXON: s.OutputSuspended = false; break;
            default: break;
            }
        });
    }

    bool GetState(DeviceControlBlock& Block) override
    {
        return Apply(SimulatedPort::Operation::GetState, [&](SimulatedPort::State& s) { Block = s.Block; });
    }

    bool SetState(const DeviceControlBlock& Block) override
    {
        return Apply(SimulatedPort::Operation::SetState, [&](SimulatedPort::State& s) {
            s.Block = Block;
            ++s.SetStateCount;
            // The lines follow their control modes as a UART's would.
            s.Dtr = (Block.Flags & fDtrControlMask) != DTR_CONTROL_DISABLE;
            s.Rts = (Block.Flags & fRtsControlMask) != RTS_CONTROL_DISABLE;
        });
    }

    // Under the lock it returns only the pending events the mask selects and clears just those;
    // unmasked ones stay pending. For example, PendingEvents 0x5 with EventMask 0x1 returns Mask
    // 0x1 and leaves 0x4. With nothing selected, it unlocks, blocks, and rechecks after each wake.
    bool WaitEvent(std::uint32_t& Mask, int CancelFd) override
    {
        for (;;) {
            {
                std::lock_guard lock(FPort->FMutex);
                if (!FPort->Allowed(SimulatedPort::Operation::WaitEvent))
                    return false;
                auto& s = FPort->FState;
                if (s.PendingEvents & s.EventMask) {
                    Mask = s.PendingEvents & s.EventMask;
                    s.PendingEvents &= ~Mask;
                    ++s.EventWaits;
                    return true;
                }
            }
            // The lock is released before polling so far-end calls can add events meanwhile. The
            // eventfd keeps its count, so a wake written between the check and the poll still
            // makes poll return.
            pollfd fds[2] = {{CancelFd, POLLIN, 0}, {FPort->FWakeFd, POLLIN, 0}};
            // An interrupted poll is not an error: it falls through, drains, and loops back to
            // recheck the state.
            if (poll(fds, 2, -1) < 0 && errno != EINTR) {
                SetLastError(errno);
                return false;
            }
            // Cancellation wins over events that arrived at the same moment: it returns true with
            // Mask 0 and leaves those events pending.
            if (fds[0].revents) {
                Mask = 0;
                return true;
            }
            std::uint64_t drained;
            // The wake fd is non-blocking, so the loop ends once a read fails after the counter is
            // reset.
            while (read(FPort->FWakeFd, &drained, sizeof drained) > 0) {
            }
        }
    }

    bool Read(void* Buffer, std::uint32_t Count, std::uint32_t& Done) override
    {
        return Apply(SimulatedPort::Operation::Read, [&](SimulatedPort::State& s) {
            // Done is the smaller of Count and the queued input. For example, Count 8 with 3 bytes
            // queued copies 3 and empties the queue. An empty queue gives Done 0 and true.
            Done = static_cast<std::uint32_t>(std::min<std::size_t>(Count, s.Input.size()));
            std::memcpy(Buffer, s.Input.data(), Done);
            s.Input.erase(0, Done);
        });
    }

    // Unlike the Apply calls, it counts the call before the refusal check, and a refusal also sets
    // CE_IOE for the next ReadStatus. While output is held it returns true with Done 0.
    bool Write(const void* Data, std::uint32_t Count, std::uint32_t& Done) override
    {
        Done = 0;
        std::lock_guard lock(FPort->FMutex);
        auto& s = FPort->FState;
        ++s.Writes;
        if (!FPort->Allowed(SimulatedPort::Operation::Write)) {
            s.PendingErrors |= CE_IOE;
            return false;
        }
        if (s.OutputHeld)
            return true;
        s.Output.append(static_cast<const char*>(Data), Count);
        Done = Count;
        // Sent at once: the output queue is empty again.
        s.PendingEvents |= EV_TXEMPTY;
        FPort->WakeLocked();
        return true;
    }

    // HoldOutput keeps this eventfd readable exactly while output is not held.
    PollTarget WritableWait() const override { return {FPort->FWritableFd, POLLIN}; }

    // Status is zeroed first, so both failure paths leave it 0.
    bool GetModemStatus(std::uint32_t& Status) override
    {
        Status = 0;
        if (!ModemLinesPresent()) {
            SetLastError(ENOTTY);
            return false;
        }
        return Apply(SimulatedPort::Operation::GetModemStatus, [&](SimulatedPort::State& s) { Status = s.ModemStatus; });
    }

    bool GetProperties(CommProperties& Result) override
    {
        return Apply(SimulatedPort::Operation::GetProperties, [&](SimulatedPort::State& s) {
            Result = CommProperties();
            Result.wPacketLength = sizeof(CommProperties);
            Result.dwServiceMask = SP_SERIALCOMM;
            Result.dwMaxBaud = BAUD_USER;
            Result.dwProvSubType = PST_RS232;
            // The queue sizes are those SetQueueSizes last stored, not the lengths of Input or
            // Output.
            Result.dwCurrentTxQueue = s.OutputSize;
            Result.dwCurrentRxQueue = s.InputSize;
        });
    }

    // Bypasses the refusal table, so it answers even while Read is refused.
    std::uint32_t InputWaiting() override
    {
        std::lock_guard lock(FPort->FMutex);
        return static_cast<std::uint32_t>(FPort->FState.Input.size());
    }

    bool ReadStatus(Status& Result) override
    {
        return Apply(SimulatedPort::Operation::ReadStatus, [&](SimulatedPort::State& s) {
            Result.Errors = s.PendingErrors;
            Result.HoldFlags = s.HoldFlags;
            Result.InQueue = static_cast<std::uint32_t>(s.Input.size());
            Result.OutQueue = s.OutQueue;
            // Reading clears the accumulated errors, so each raised or write-caused error is
            // reported once.
            s.PendingErrors = 0;
        });
    }

private:
    bool ModemLinesPresent() const
    {
        std::lock_guard lock(FPort->FMutex);
        return FPort->FState.ModemLines;
    }

    // Holds FMutex while Allowed and Do run, so Do sees and changes State atomically. Do must not
    // lock FMutex again, since std::mutex is not recursive.
    template <typename Change>
    bool Apply(SimulatedPort::Operation Op, Change&& Do)
    {
        std::lock_guard lock(FPort->FMutex);
        if (!FPort->Allowed(Op))
            return false;
        Do(FPort->FState);
        return true;
    }

    std::shared_ptr<SimulatedPort> FPort;
};

// FWakeFd starts at 0, with nothing to report. FWritableFd starts at 1, so writers find the line
// writable until output is held.
SimulatedPort::SimulatedPort(std::string Path)
    : FPath(std::move(Path)), FWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      FWritableFd(eventfd(1, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

SimulatedPort::~SimulatedPort()
{
    close(FWakeFd);
    close(FWritableFd);
}

// Returning early on an unchanged value keeps the writable counter at 0 or 1: holding reads it
// down to 0, and releasing writes it back to 1.
void SimulatedPort::HoldOutput(bool Held)
{
    std::lock_guard lock(FMutex);
    if (Held == FState.OutputHeld)
        return;
    FState.OutputHeld = Held;
    std::uint64_t value = 1;
    if (Held)
        [[maybe_unused]] const ssize_t drained = read(FWritableFd, &value, sizeof value);
    else
        [[maybe_unused]] const ssize_t written = write(FWritableFd, &value, sizeof value);
}

// The caller holds FMutex. Several wakes before WaitEvent polls add up in the counter and are
// drained by one read.
void SimulatedPort::WakeLocked()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = write(FWakeFd, &one, sizeof one);
}

void SimulatedPort::Receive(const std::string& Bytes)
{
    std::lock_guard lock(FMutex);
    FState.Input += Bytes;
    FState.PendingEvents |= EV_RXCHAR;
    // EV_RXFLAG is raised when any received byte equals the event character of the current control
    // block, which SetState replaces.
    if (Bytes.find(FState.Block.EvtChar) != std::string::npos)
        FState.PendingEvents |= EV_RXFLAG;
    WakeLocked();
}

void SimulatedPort::SignalEvents(std::uint32_t Events)
{
    std::lock_guard lock(FMutex);
    // Events are stored whatever the EventMask is; WaitEvent applies the mask when it reads them.
    FState.PendingEvents |= Events;
    WakeLocked();
}

std::shared_ptr<SimulatedPort> SimulatedPort::Create(std::string Path)
{
    return std::shared_ptr<SimulatedPort>(new SimulatedPort(std::move(Path)));
}

// The refusal is checked before the busy check, so a refused Open reports its errno even while a
// device is open. Create is the only way to build a port, which lets shared_from_this succeed.
std::unique_ptr<Device> SimulatedPort::Open()
{
    std::lock_guard lock(FMutex);
    if (!Allowed(Operation::Open))
        return nullptr;
    if (FState.Open) {
        SetLastError(EBUSY);
        return nullptr;
    }
    FState.Open = true;
    ++FState.OpenCount;
    return std::make_unique<SimulatedDevice>(shared_from_this());
}

void SimulatedPort::Refuse(Operation Op, int Error)
{
    std::lock_guard lock(FMutex);
    // A later refusal for the same Op replaces the earlier errno.
    FRefusals[Op] = Error;
}

void SimulatedPort::ClearRefusals()
{
    std::lock_guard lock(FMutex);
    FRefusals.clear();
}

void SimulatedPort::RaiseLineErrors(std::uint32_t Errors)
{
    std::lock_guard lock(FMutex);
    // Errors accumulate by OR until ReadStatus clears them. No event is raised and no waiter
    // woken.
    FState.PendingErrors |= Errors;
}

void SimulatedPort::SetModemStatus(std::uint32_t Status)
{
    static constexpr std::pair<std::uint32_t, std::uint32_t> lineEvents[] = {
        {MS_CTS_ON, EV_CTS}, {MS_DSR_ON, EV_DSR}, {MS_RING_ON, EV_RING}, {MS_RLSD_ON, EV_RLSD}};
    std::lock_guard lock(FMutex);
    // Only lines whose bit flips raise events. Going from CTS on to CTS and DSR on raises just
    // EV_DSR. An unchanged status raises nothing and wakes no one.
    const std::uint32_t changed = Status ^ FState.ModemStatus;
    FState.ModemStatus = Status;
    for (const auto& [line, event] : lineEvents) {
        if (changed & line)
            FState.PendingEvents |= event;
    }
    if (changed)
        WakeLocked();
}

void SimulatedPort::SetModemLines(bool Present)
{
    std::lock_guard lock(FMutex);
    FState.ModemLines = Present;
}

void SimulatedPort::SetHoldFlags(std::uint32_t Flags)
{
    std::lock_guard lock(FMutex);
    FState.HoldFlags = Flags;
}

// Returns a copy taken under the lock, so tests can inspect it while devices are in use.
SimulatedPort::State SimulatedPort::Snapshot() const
{
    std::lock_guard lock(FMutex);
    return FState;
}

// Callers hold FMutex. On a refusal it sets LastError to the stored errno before returning false.
bool SimulatedPort::Allowed(Operation Op) const
{
    const auto refusal = FRefusals.find(Op);
    if (refusal == FRefusals.end())
        return true;
    SetLastError(refusal->second);
    return false;
}

} // namespace serial
