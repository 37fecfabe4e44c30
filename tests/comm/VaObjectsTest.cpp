#include "comm/VaObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(WaitEvent, StartsClearAndStaysSetUntilReset)
{
    TVaWaitEvent event;
    EXPECT_EQ(event.WaitFor(0), wrTimeout);
    event.SetEvent();
    event.SetEvent();
    EXPECT_EQ(event.WaitFor(0), wrSignaled);
    EXPECT_EQ(event.WaitFor(INFINITE), wrSignaled);
    event.ResetEvent();
    EXPECT_EQ(event.WaitFor(0), wrTimeout);
    EXPECT_EQ(event.WaitFor(20), wrTimeout);
}

TEST(WaitEvent, WakesAWaiterOnAnotherThread)
{
    TVaWaitEvent event;
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = event.WaitFor(INFINITE); });
    event.SetEvent();
    waiter.join();
    EXPECT_EQ(result, wrSignaled);
}

TEST(Event, AutoResetIsTakenByTheWaitItEnds)
{
    TVaEvent event(nullptr, false, true, "ignored");
    EXPECT_EQ(event.WaitFor(0), wrSignaled);
    EXPECT_EQ(event.WaitFor(0), wrTimeout);
}

TEST(WaitForAny, ReportsTheFirstSetEventInOrder)
{
    TVaWaitEvent close, flush, write;
    EXPECT_EQ(WaitForAny({&close, &flush, &write}, 0), -1);
    write.SetEvent();
    flush.SetEvent();
    EXPECT_EQ(WaitForAny({&close, &flush, &write}, INFINITE), 1);
    close.SetEvent();
    EXPECT_EQ(WaitForAny({&close, &flush, &write}, INFINITE), 0);
}

TEST(CriticalSection, IsReentrantForTheThreadThatHoldsIt)
{
    TVaCriticalSection section;
    section.Enter();
    section.Enter(); // would dead-lock on a plain mutex
    section.Leave();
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
