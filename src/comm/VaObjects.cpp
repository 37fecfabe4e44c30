/*
 * Provides Windows-style event objects on Linux. Each event owns a non-blocking eventfd whose
 * counter is kept at 0 or 1, with FSignaled mirroring it under the event's mutex. WaitForAny polls
 * the descriptors of several events and, optionally, a device descriptor. When a descriptor turns
 * readable, Acquire takes an auto-reset event's signal. Interrupted polls, waits split across
 * several polls and signals taken first by another waiter all go back to polling until the
 * deadline.
 */
#include "VaObjects.h"

#include "platform/core/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The longest one poll waits, about 24.8 days; a longer wait takes several.
constexpr std::chrono::milliseconds::rep maxPollMs = std::numeric_limits<int>::max();

// Milliseconds for the next poll until Deadline, as seen at Now; -1 waits for ever.
int PollTimeout(std::uint32_t Timeout, Clock::time_point Deadline, Clock::time_point Now)
{
    if (Timeout == INFINITE)
        return -1;
    // Rounds up, so a poll never wakes before the deadline: 1.2 ms left gives 2.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Now).count();
    return left <= 0 ? 0 : static_cast<int>(std::min(left, maxPollMs));
}

void Drain(int Fd)
{
    std::uint64_t value;
    // The descriptor is non-blocking, so the loop ends with the first read that fails on an empty
    // counter.
    while (read(Fd, &value, sizeof value) > 0) {
    }
}

} // namespace

TVaHandleObject::~TVaHandleObject()
{
    if (FHandle >= 0)
        close(FHandle);
}

TVaEvent::TVaEvent(const void*, bool ManualReset, bool InitialState, const std::string&)
    : FManualReset(ManualReset)
{
    // On failure FHandle stays -1: SetEvent and ResetEvent then do nothing, and a wait on the
    // event fails with EBADF.
    FHandle = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (InitialState)
        SetEvent();
}

void TVaEvent::SetEvent()
{
    std::lock_guard lock(FMutex);
    // The FSignaled check keeps the counter at 1 however often the event is set.
    if (FHandle < 0 || FSignaled)
        return;
    const std::uint64_t one = 1;
    if (write(FHandle, &one, sizeof one) == sizeof one)
        FSignaled = true;
}

void TVaEvent::ResetEvent()
{
    std::lock_guard lock(FMutex);
    if (FHandle < 0 || !FSignaled)
        return;
    Drain(FHandle);
    FSignaled = false;
}

bool TVaEvent::Acquire()
{
    std::lock_guard lock(FMutex);
    if (!FSignaled)
        return false;
    // A manual-reset event stays readable, so every waiter on it is released.
    if (!FManualReset) {
        Drain(FHandle);
        FSignaled = false;
    }
    return true;
}

TVaEventWaitResult TVaEvent::WaitFor(std::uint32_t Timeout)
{
    const int result = WaitForAny({this}, Timeout);
    if (result == 0)
        return wrSignaled;
    if (result == -1)
        return wrTimeout;
    // -2 is the only other result WaitForAny gives, and its LastError is kept in FError.
    FError = GetLastError();
    return wrError;
}

int WaitForAny(std::initializer_list<TVaEvent*> Events, std::uint32_t Timeout, int Fd, short FdEvents)
{
    return WaitForAny(Events, Timeout, Fd, FdEvents, PollClock{::poll, Clock::now});
}

int WaitForAny(std::initializer_list<TVaEvent*> Events, std::uint32_t Timeout, int Fd, short FdEvents,
               const PollClock& System)
{
    std::vector<pollfd> fds;
    fds.reserve(Events.size() + 1);
    for (TVaEvent* event : Events) {
        if (event->Handle() < 0) {
            SetLastError(EBADF);
            return -2;
        }
        fds.push_back({event->Handle(), POLLIN, 0});
    }
    if (Fd >= 0)
        fds.push_back({Fd, FdEvents, 0});
    // For an infinite wait the deadline is never compared.
    const auto deadline = System.Now() + std::chrono::milliseconds(Timeout == INFINITE ? 0 : Timeout);
    for (;;) {
        // Each pass recomputes the timeout from the same deadline, so retries do not extend the
        // wait.
        const int ready = System.Poll(fds.data(), fds.size(), PollTimeout(Timeout, deadline, System.Now()));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(errno);
            return -2;
        }
        if (ready == 0) {
            // One poll may have covered only part of a long wait.
            if (Timeout != INFINITE && System.Now() >= deadline)
                return -1;
            continue;
        }
        int position = 0;
        // Events win over Fd, and earlier events win over later ones when several are ready at
        // once.
        for (TVaEvent* event : Events) {
            if ((fds[static_cast<std::size_t>(position)].revents & POLLIN) && event->Acquire())
                return position;
            ++position;
        }
        // Any returned event on Fd counts as ready, including an error or hang-up.
        if (Fd >= 0 && fds.back().revents != 0)
            return position;
        // An auto-reset event taken by another waiter: wait out the rest of the time.
    }
}
