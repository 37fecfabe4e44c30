#include "VaCommThreads.h"

#include "VaComm.h"
#include "platform/serial/SerialConstants.h"

using Clock = std::chrono::steady_clock;

namespace {

// The events a gathering wait holds back; any other ends it and goes as promptly as
// without gathering.
constexpr std::uint32_t gatheredEvents = EV_RXCHAR | EV_RXFLAG;

} // namespace

void TVaCommEventThread::GatherReceived(serial::Device& Device)
{
    const int interval = FOwner->GatherInterval();
    if (interval <= 0)
        return;
    // After a quiet spell the data go at once.
    if (const auto deadline = FLastHandOver + std::chrono::milliseconds(interval); Clock::now() < deadline)
        WatchUntil(Device, deadline);
    FLastHandOver = Clock::now();
}

void TVaCommEventThread::WatchUntil(serial::Device& Device, Clock::time_point Deadline)
{
    // Without a timer to spare the data go at once.
    if (!FGatherEnd.SetDeadline(Deadline))
        return;
    // Each arrival is taken from the system as it comes: a pseudo-terminal that hangs
    // up drops what was not read. A failed wait (a hang-up) ends the gathering.
    while (!Terminated() && !(FEvtMask & ~gatheredEvents) && Device.InputWaiting() < FGatherLimit) {
        std::uint32_t more = 0;
        if (!Device.WaitEvent(more, FGatherEnd.Handle()) || more == 0)
            break;
        FEvtMask |= more;
    }
}
