/*
 * Checks the waitable objects: a wait event that stays set until it is reset, an auto-reset event,
 * WaitForAny over several events, and a reentrant critical section. FakeClock replaces the poll
 * call and the clock reading that WaitForAny takes through a PollClock. This lets waits of weeks
 * finish at once, and the fake time they used can then be compared with what was asked. Each poll
 * the fake clock serves moves its time forward by the whole timeout, or only up to the moment it
 * sets its one scheduled event.
 */
#include "comm/VaObjects.h"

#include "NamedCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

TEST(WaitEvent, StartsClearAndStaysSetUntilReset)
{
    TVaWaitEvent event;
    // A new event is clear, so a zero wait reports a timeout at once.
    EXPECT_EQ(event.WaitFor(0), wrTimeout);
    event.SetEvent();
    // Setting twice keeps no count: the one reset below clears it.
    event.SetEvent();
    EXPECT_EQ(event.WaitFor(0), wrSignaled);
    // An infinite wait on a set event returns at once instead of blocking.
    EXPECT_EQ(event.WaitFor(INFINITE), wrSignaled);
    event.ResetEvent();
    EXPECT_EQ(event.WaitFor(0), wrTimeout);
    // A 20 ms wait on the cleared event has to run out and report a timeout.
    EXPECT_EQ(event.WaitFor(20), wrTimeout);
}

TEST(WaitEvent, WakesAWaiterOnAnotherThread)
{
    TVaWaitEvent event;
    std::atomic<int> result{-1};
    // The waiter may start before or after SetEvent; either way it must end signalled, because the
    // event stays set.
    std::thread waiter([&] { result = event.WaitFor(INFINITE); });
    event.SetEvent();
    waiter.join();
    EXPECT_EQ(result, wrSignaled);
}

TEST(Event, AutoResetIsTakenByTheWaitItEnds)
{
    // Built so it starts set and resets itself: the first zero wait takes the signal, so the
    // second one times out.
    TVaEvent event(nullptr, false, true, "ignored");
    EXPECT_EQ(event.WaitFor(0), wrSignaled);
    EXPECT_EQ(event.WaitFor(0), wrTimeout);
}

TEST(WaitForAny, ReportsTheFirstSetEventInOrder)
{
    TVaWaitEvent close, flush, write;
    // -1 stands for no event set within the time.
    EXPECT_EQ(WaitForAny({&close, &flush, &write}, 0), -1);
    write.SetEvent();
    flush.SetEvent();
    // The index follows list order, not the order of setting: write was set first, yet flush at
    // index 1 comes before it in the list.
    EXPECT_EQ(WaitForAny({&close, &flush, &write}, INFINITE), 1);
    close.SetEvent();
    EXPECT_EQ(WaitForAny({&close, &flush, &write}, INFINITE), 0);
}

// A clock that stands still until a poll waits on it: the poll then lets its whole
// time pass at once, unless an event is due to be set within it.
class FakeClock {
public:
    using Clock = std::chrono::steady_clock;

    // Sets Event once the clock reaches After from now.
    void SetEventAfter(TVaEvent& Event, std::chrono::milliseconds After)
    {
        // Only one event can be scheduled; a second call replaces the first.
        FEvent = &Event;
        FEventAt = FNow + After;
    }

    PollClock System()
    {
        return {[this](pollfd* Fds, nfds_t Count, int TimeoutMs) { return Poll(Fds, Count, TimeoutMs); },
                [this] { return FNow; }};
    }

    std::chrono::milliseconds Elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(FNow - FStart);
    }
    int Polls() const { return FPolls; }

private:
    int Poll(pollfd* Fds, nfds_t Count, int TimeoutMs)
    {
        ++FPolls;
        EXPECT_GE(TimeoutMs, 0) << "a limited wait never polls without a limit";
        // The poll covers TimeoutMs of fake time, with a negative timeout treated as zero; for
        // example, a 1000 ms request moves FNow by 1000 ms.
        auto until = FNow + std::chrono::milliseconds(std::max(TimeoutMs, 0));
        // If the event falls due within this poll, time stops at its moment and the event is set
        // once; clearing FEvent keeps later polls from setting it again.
        if (FEvent && FEventAt <= until) {
            until = FEventAt;
            FEvent->SetEvent();
            FEvent = nullptr;
        }
        FNow = until;
        // The real poll runs with a zero timeout, after any event was set, so it reports readiness
        // without blocking.
        return ::poll(Fds, Count, 0);
    }

    const Clock::time_point FStart = Clock::time_point() + std::chrono::hours(1);
    Clock::time_point FNow = FStart;
    TVaEvent* FEvent = nullptr;
    Clock::time_point FEventAt;
    int FPolls = 0;
};

struct LongWaitCase : testing_support::NamedCase {
    std::uint32_t Timeout;
    // When the event is set, if it is.
    std::optional<std::chrono::milliseconds> SetAfter;
    int Result;
    std::chrono::milliseconds Elapsed;
};

class LongWaits : public testing::TestWithParam<LongWaitCase> {};

TEST_P(LongWaits, LastUntilTheirDeadlineOrTheEvent)
{
    const LongWaitCase& c = GetParam();
    FakeClock clock;
    TVaWaitEvent event;
    if (c.SetAfter)
        clock.SetEventAfter(event, *c.SetAfter);
    // Timeouts beyond longestPoll don't fit poll's int millisecond argument, so WaitForAny has to
    // cover them with several polls; the fake elapsed time shows whether those polls add up to
    // exactly the timeout.
    EXPECT_EQ(WaitForAny({&event}, c.Timeout, -1, POLLIN, clock.System()), c.Result);
    EXPECT_EQ(clock.Elapsed(), c.Elapsed) << "after " << clock.Polls() << " polls";
}

using std::chrono::milliseconds;
constexpr std::uint32_t longestPoll = 0x7FFFFFFF; // about 24.8 days
constexpr std::uint32_t longestWait = INFINITE - 1; // about 49.7 days
// Thirty days is 2,592,000,000 ms, above longestPoll, so the event is set during the second poll
// and the wait reports index 0 after exactly that time.
constexpr milliseconds thirtyDays = std::chrono::hours(24 * 30);

INSTANTIATE_TEST_SUITE_P(
    Timeouts, LongWaits,
    testing::Values(LongWaitCase{{"NoWait"}, 0, std::nullopt, -1, milliseconds(0)},
                    LongWaitCase{{"OneSecond"}, 1000, std::nullopt, -1, milliseconds(1000)},
                    LongWaitCase{{"TheLongestOnePollTakes"}, longestPoll, std::nullopt, -1, milliseconds(longestPoll)},
                    LongWaitCase{{"OneMillisecondMore"}, longestPoll + 1, std::nullopt, -1, milliseconds(longestPoll + 1)},
                    LongWaitCase{{"TheLongest"}, longestWait, std::nullopt, -1, milliseconds(longestWait)},
                    LongWaitCase{{"SetAfterThirtyDays"}, longestWait, thirtyDays, 0, thirtyDays}),
    testing_support::CaseName());

TEST(CriticalSection, IsReentrantForTheThreadThatHoldsIt)
{
    TVaCriticalSection section;
    section.Enter();
    section.Enter(); // would dead-lock on a plain mutex
    section.Leave();
    // Both Enters need a Leave; with one still held, the other thread would block and join would
    // never return.
    section.Leave();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        section.Enter();
        entered = true;
        section.Leave();
    });
    other.join();
    EXPECT_TRUE(entered);
}

} // namespace
