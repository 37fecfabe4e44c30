#include "VaCommThreads.h"

#include "VaComm.h"

void TVaCommEventThread::GatherReceived(serial::Device& Device)
{
    using Clock = std::chrono::steady_clock;
    const int interval = FOwner->GatherInterval();
    if (interval <= 0)
        return;
    const auto deadline = FLastHandOver + std::chrono::milliseconds(interval);
    // After a quiet spell the data go at once; so they do when the system has no timer
    // to spare.
    if (Clock::now() < deadline && FGatherEnd.SetDeadline(deadline)) {
        // A full input queue goes early: the driver would hold back (or drop) what
        // comes next, and the event wait would no longer see it.
        while (!Terminated() && !Device.InputFull()) {
            std::uint32_t more = 0;
            if (!Device.WaitEvent(more, FGatherEnd.Handle()) || more == 0)
                break;
            FEvtMask |= more;
        }
    }
    FLastHandOver = Clock::now();
}
