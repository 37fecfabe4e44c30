#include "VaObjects.h"

#include "platform/core/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left for poll until Deadline; -1 waits for ever.
int PollTimeout(std::uint32_t Timeout, Clock::time_point Deadline)
{
    if (Timeout == INFINITE)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 0x7FFFFFFF));
}

void Drain(int Fd)
{
    std::uint64_t value;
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
    FHandle = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (InitialState)
        SetEvent();
}

void TVaEvent::SetEvent()
{
    std::lock_guard lock(FMutex);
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
    FError = GetLastError();
    return wrError;
}

int WaitForAny(std::initializer_list<TVaEvent*> Events, std::uint32_t Timeout, int Fd, short FdEvents)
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
    const auto deadline = Clock::now() + std::chrono::milliseconds(Timeout == INFINITE ? 0 : Timeout);
    for (;;) {
        const int ready = poll(fds.data(), fds.size(), PollTimeout(Timeout, deadline));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(errno);
            return -2;
        }
        if (ready == 0)
            return -1;
        int position = 0;
        for (TVaEvent* event : Events) {
            if ((fds[static_cast<std::size_t>(position)].revents & POLLIN) && event->Acquire())
                return position;
            ++position;
        }
        if (Fd >= 0 && fds.back().revents != 0)
            return position;
        // An auto-reset event taken by another waiter: wait out the rest of the time.
    }
}
