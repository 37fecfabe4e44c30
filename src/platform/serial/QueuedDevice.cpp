/*
 * Holds what devices share when they read into their own input queue. The derived PullLocked fills
 * FInput, the Locked helpers turn arrivals into pending events under FMutex, and a status read or
 * an event wait takes those events. An event wait polls with the mutex released. Other threads
 * reach it through an eventfd that WakeWaiter makes readable and the wait drains, so the waiter
 * looks again after a read frees room or a status read takes data in.
 */
#include "QueuedDevice.h"

#include "SerialConstants.h"
#include "platform/core/SystemError.h"

#include <cerrno>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace serial {

// Non-blocking, so the read loop in ClearWake ends once the counter is empty instead of blocking.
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
    // Events pending outside the new mask are dropped, not kept for a later mask.
    FPendingEvents &= Mask;
    EventMaskSetLocked();
    return true;
}

std::uint32_t QueuedDevice::InputWaitingAt(int Fd)
{
    std::lock_guard lock(FMutex);
    int driver = 0;
    // Once the device has gone its descriptor is not asked; a failing or negative FIONREAD counts
    // as 0.
    if (FGone || ioctl(Fd, FIONREAD, &driver) != 0 || driver < 0)
        driver = 0;
    return FInput.Size() + static_cast<std::uint32_t>(driver);
}

bool QueuedDevice::TakeEventsLocked(std::uint32_t& Mask)
{
    // Data announced before the device went has been read meanwhile.
    if (DrainedAfterGoneLocked())
        FPendingEvents &= ~(EV_RXCHAR | EV_RXFLAG | EV_RX80FULL);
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
    // Only events the mask asks for stay pending.
    FPendingEvents &= FEventMask;
}

bool QueuedDevice::InputNearlyFullLocked() const
{
    // Widened so that Size times 5 cannot overflow. Capacity 1000 with 800 queued gives 4000 >=
    // 4000, so the queue is nearly full. With capacity 0 this is always true, so AppendInputLocked
    // never sees a crossing.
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

bool QueuedDevice::PullForStatusLocked(std::uint32_t& Errors)
{
    const std::uint32_t announced = FPendingEvents;
    PullLocked();
    // Only newly set event bits wake the waiter, so a status read that brought nothing new causes
    // no wake.
    if (FPendingEvents & ~announced)
        WakeWaiter();
    Errors = FErrors;
    FErrors = 0;
    // So a program that polls learns that the device has gone.
    if (DrainedAfterGoneLocked()) {
        SetLastError(EIO);
        return false;
    }
    return true;
}

QueuedDevice::Poll QueuedDevice::PollOnceLocked(std::unique_lock<std::mutex>& Lock, int CancelFd, int Fd,
                                                bool WantData, int TimeoutMs, short& DeviceEvents)
{
    // With WantData false, the device is still polled with no requested events, which still
    // reports POLLERR and POLLHUP.
    pollfd fds[3] = {{CancelFd, POLLIN, 0}, {Fd, static_cast<short>(WantData ? POLLIN : 0), 0}, {FWakeFd, POLLIN, 0}};
    Lock.unlock();
    const int ready = poll(fds, 3, TimeoutMs);
    // errno is saved right after poll, before the lock is taken again.
    const int pollError = errno;
    Lock.lock();
    DeviceEvents = 0;
    // An interrupted poll is not treated as a failure.
    if (ready < 0 && pollError != EINTR) {
        SetLastError(pollError);
        return Poll::Failed;
    }
    // What came is taken in even when the wait was cancelled: a caller may cancel at
    // once to look at the device without waiting.
    if (fds[2].revents)
        ClearWake();
    if (fds[1].revents & POLLIN)
        PullLocked();
    DeviceEvents = fds[1].revents;
    return fds[0].revents ? Poll::Cancelled : Poll::Polled;
}

void QueuedDevice::WakeWaiter()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(FWakeFd, &one, sizeof one);
}

void QueuedDevice::ClearWake()
{
    std::uint64_t drained;
    // Reads until the non-blocking descriptor has nothing left, so the next wait is not woken for
    // a stale signal.
    while (::read(FWakeFd, &drained, sizeof drained) > 0) {
    }
}

} // namespace serial
