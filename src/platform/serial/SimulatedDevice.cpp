#include "SimulatedDevice.h"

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
        return Apply(SimulatedPort::Operation::EscapeFunction,
                     [&](SimulatedPort::State& s) { s.Escapes.push_back(Function); });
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
