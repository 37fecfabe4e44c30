#include "VaCommThreads.h"

#include "VaComm.h"
#include "platform/serial/SerialConstants.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// The events a gathering wait holds back; any other ends it and goes as promptly as
// without gathering.
constexpr std::uint32_t gatheredEvents = EV_RXCHAR | EV_RXFLAG;

// A quiet gathering wait looks at the device at least this often: what came is taken
// from the system (a pseudo-terminal that hangs up drops what was not read), and
// other events and a hang-up end the wait.
constexpr milliseconds lookPeriod{100};

// An interval that brought this much watches every arrival in the next: a Linux tty
// holds 4 KB, and a full input queue goes early.
constexpr std::uint32_t briskBytes = 1024;

} // namespace

void TVaCommEventThread::GatherReceived(serial::Device& Device)
{
    if (FOwner->GatherInterval() <= 0)
        return;
    // After a quiet spell the data go at once.
    if (Clock::now() < HandOverDue()) {
        if (FBrisk)
            WatchUntilDue(Device);
        else
            SleepUntilDue(Device);
        FStreaming = true;
    }
    FBrisk = Device.InputWaiting() >= std::min(briskBytes, FGatherLimit / 2);
    FLastHandOver = Clock::now();
}

void TVaCommEventThread::GatherAhead(serial::Device& Device)
{
    const int interval = FOwner->GatherInterval();
    if (interval <= 0 || !FStreaming || FBrisk) {
        FStreaming = false;
        return;
    }
    SleepUntilDue(Device);
    // Nothing came meanwhile: the stream has paused, and the next arrival goes at once.
    FStreaming = FEvtMask != 0 || Device.InputWaiting() > 0;
}

Clock::time_point TVaCommEventThread::HandOverDue() const
{
    // Read at every look: an interval changed meanwhile (to 0 too) applies at once.
    return FLastHandOver + milliseconds(FOwner->GatherInterval());
}

void TVaCommEventThread::WatchUntilDue(serial::Device& Device)
{
    // Each arrival is taken from the system as it comes. A failed wait (a hang-up)
    // ends the gathering; without a timer to spare the data go at once.
    while (!Terminated() && !(FEvtMask & ~gatheredEvents) && Device.InputWaiting() < FGatherLimit) {
        const auto due = HandOverDue();
        if (Clock::now() >= due || !FGatherEnd.SetDeadline(std::min(due, Clock::now() + lookPeriod)))
            return;
        std::uint32_t more = 0;
        if (!Device.WaitEvent(more, FGatherEnd.Handle()))
            return;
        FEvtMask |= more;
    }
}

void TVaCommEventThread::SleepUntilDue(serial::Device& Device)
{
    // A slow arrival leaves the thread asleep until the deadline, or the next look,
    // while the driver keeps what comes: no wake per arrival.
    for (;;) {
        if (!FGatherEnd.SetDeadline(std::min(HandOverDue(), Clock::now() + lookPeriod)))
            return;
        pollfd ready{FGatherEnd.Handle(), POLLIN, 0};
        while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
        }
        if (Terminated() || Clock::now() >= HandOverDue())
            return;
        // A look: the timer has expired, so the wait takes in what came and returns.
        std::uint32_t more = 0;
        const bool alive = Device.WaitEvent(more, FGatherEnd.Handle());
        FEvtMask |= more;
        if (!alive || (FEvtMask & ~gatheredEvents) || Device.InputWaiting() >= FGatherLimit)
            return;
    }
}
