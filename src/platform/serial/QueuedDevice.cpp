#include "QueuedDevice.h"

#include "SerialConstants.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace serial {

QueuedDevice::QueuedDevice() : FWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

QueuedDevice::~QueuedDevice()
{
    close(FWakeFd);
}

bool QueuedDevice::SetQueueSizes(std::uint32_t InputSize, std::uint32_t OutputSize)
{
    // Only the input queue is ours; the sizes are kept for the "80 % full" event and
    // the queue queries.
    std::lock_guard lock(FMutex);
    FInputSize = InputSize;
    FOutputSize = OutputSize;
    FInput.SetCapacity(InputSize);
    return true;
}

bool QueuedDevice::SetTimeouts(const Timeouts& Value)
{
    std::lock_guard lock(FMutex);
    FTimeouts = Value;
    return true;
}

bool QueuedDevice::SetEventMask(std::uint32_t Mask)
{
    std::lock_guard lock(FMutex);
    FEventMask = Mask;
    FPendingEvents &= Mask;
    EventMaskSetLocked();
    return true;
}

bool QueuedDevice::TakeEventsLocked(std::uint32_t& Mask)
{
    if (!(FPendingEvents & FEventMask))
        return false;
    Mask = FPendingEvents & FEventMask;
    FPendingEvents &= ~Mask;
    return true;
}

void QueuedDevice::NoteReceivedLocked(std::uint32_t Count, bool EventChar)
{
    if (Count == 0)
        return;
    FPendingEvents |= EV_RXCHAR;
    if (EventChar)
        FPendingEvents |= EV_RXFLAG;
    FPendingEvents &= FEventMask;
}

bool QueuedDevice::InputNearlyFullLocked() const
{
    return static_cast<std::uint64_t>(FInput.Size()) * 5 >= static_cast<std::uint64_t>(FInput.Capacity()) * 4;
}

void QueuedDevice::AppendInputLocked(const char* Data, std::uint32_t Count)
{
    const bool belowMark = !InputNearlyFullLocked();
    FInput.Append(Data, Count);
    if (belowMark && InputNearlyFullLocked())
        FPendingEvents |= EV_RX80FULL & FEventMask;
}

std::uint32_t QueuedDevice::TakeInputLocked(char* Buffer, std::uint32_t Count)
{
    if (FInput.Room() == 0)
        WakeWaiter(); // it stopped waiting for data while the queue was full
    return FInput.Take(Buffer, Count);
}

void QueuedDevice::StartProperties(CommProperties& Result)
{
    Result = CommProperties();
    Result.wPacketLength = sizeof(CommProperties);
    Result.wPacketVersion = 2;
    Result.dwServiceMask = SP_SERIALCOMM;
    Result.dwMaxBaud = BAUD_USER;
    std::lock_guard lock(FMutex);
    Result.dwCurrentTxQueue = FOutputSize;
    Result.dwCurrentRxQueue = FInputSize;
}

void QueuedDevice::WakeWaiter()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(FWakeFd, &one, sizeof one);
}

void QueuedDevice::ClearWake()
{
    std::uint64_t drained;
    while (::read(FWakeFd, &drained, sizeof drained) > 0) {
    }
}

} // namespace serial
