#include "SimulatedDevice.h"

#include "SerialConstants.h"
#include "platform/core/SystemError.h"

#include <cerrno>

namespace serial {

class SimulatedDevice final : public Device {
public:
    explicit SimulatedDevice(std::shared_ptr<SimulatedPort> Port) : FPort(std::move(Port)) {}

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
        return Apply(SimulatedPort::Operation::Purge, [&](SimulatedPort::State& s) { s.Purges.push_back(Flags); });
    }

    bool EscapeFunction(std::uint32_t Function) override
    {
        if (Function < SETXOFF || Function > CLRBREAK) {
            SetLastError(EINVAL);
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

    bool GetModemStatus(std::uint32_t& Status) override
    {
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
            Result.dwCurrentTxQueue = s.OutputSize;
            Result.dwCurrentRxQueue = s.InputSize;
        });
    }

    bool ReadStatus(Status& Result) override
    {
        return Apply(SimulatedPort::Operation::ReadStatus, [&](SimulatedPort::State& s) {
            Result.Errors = s.PendingErrors;
            Result.HoldFlags = s.HoldFlags;
            Result.InQueue = s.InQueue;
            Result.OutQueue = s.OutQueue;
            s.PendingErrors = 0;
        });
    }

private:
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

std::shared_ptr<SimulatedPort> SimulatedPort::Create(std::string Path)
{
    return std::shared_ptr<SimulatedPort>(new SimulatedPort(std::move(Path)));
}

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
    FState.PendingErrors |= Errors;
}

void SimulatedPort::SetModemStatus(std::uint32_t Status)
{
    std::lock_guard lock(FMutex);
    FState.ModemStatus = Status;
}

void SimulatedPort::SetHoldFlags(std::uint32_t Flags)
{
    std::lock_guard lock(FMutex);
    FState.HoldFlags = Flags;
}

SimulatedPort::State SimulatedPort::Snapshot() const
{
    std::lock_guard lock(FMutex);
    return FState;
}

bool SimulatedPort::Allowed(Operation Op) const
{
    const auto refusal = FRefusals.find(Op);
    if (refusal == FRefusals.end())
        return true;
    SetLastError(refusal->second);
    return false;
}

} // namespace serial
