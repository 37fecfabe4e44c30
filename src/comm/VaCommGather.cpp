#include "VaCommThreads.h"

#include "VaComm.h"

using Clock = std::chrono::steady_clock;

void TVaCommEventThread::GatherReceived(serial::Device& Device)
{
    const int interval = FOwner->GatherInterval();
    if (interval <= 0)
        return;
    const auto deadline = FLastHandOver + std::chrono::milliseconds(interval);
    // After a quiet spell the data go at once. A slow arrival sleeps out the interval
    // while the driver keeps what comes; one that brought half a queue or more in the
    // last interval is watched, at a wake per arrival, so a full queue goes early.
    if (const auto now = Clock::now(); now < deadline) {
        if (FBrisk)
            WatchUntil(Device, deadline);
        else
            FEvent.WaitFor(static_cast<std::uint32_t>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count()));
    }
    FBrisk = Device.InputWaiting() >= FGatherLimit / 2;
    FLastHandOver = Clock::now();
}

void TVaCommEventThread::WatchUntil(serial::Device& Device, Clock::time_point Deadline)
{
    // Without a timer to spare the data go at once.
    if (!FGatherEnd.SetDeadline(Deadline))
        return;
    while (!Terminated() && Device.InputWaiting() < FGatherLimit) {
        std::uint32_t more = 0;
        if (!Device.WaitEvent(more, FGatherEnd.Handle()) || more == 0)
            break;
        FEvtMask |= more;
    }
}
