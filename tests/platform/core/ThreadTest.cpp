/*
 * Tests TThread and the main-thread helpers. A thread starts suspended and runs Execute after
 * Resume. Synchronize hands work to the main thread, which runs it while it waits in WaitFor or
 * CheckSynchronize; an exception from that work is raised again in the calling thread, while one
 * escaping Execute is kept as FatalException. RunAside moves long work off the main thread only
 * when called there, serving handed-over work meanwhile. LambdaThread lets each test give
 * Execute's body as a lambda.
 */
#include "platform/core/ExceptionHandler.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Synchronize.h"
#include "platform/core/Thread.h"

#include "NamedCase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <latch>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Runs a given body as its Execute.
class LambdaThread : public TThread {
public:
    // The body receives the thread itself so that it can call Synchronize and Terminated.
    explicit LambdaThread(std::function<void(LambdaThread&)> Body) : FBody(std::move(Body)) {}
    using TThread::Terminated;

protected:
    // Runs on the new thread once it is resumed.
    void Execute() override { FBody(*this); }

private:
    std::function<void(LambdaThread&)> FBody;
};

TEST(Thread, StaysSuspendedUntilResumed)
{
    std::atomic<bool> ran{false};
    LambdaThread thread([&](LambdaThread&) { ran = true; });
    // The body must not run before Resume.
    EXPECT_TRUE(thread.Suspended());
    EXPECT_FALSE(ran);
    thread.Resume();
    thread.WaitFor();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(thread.Finished());
}

TEST(Thread, WaitForOnTheMainThreadServesSynchronize)
{
    ASSERT_TRUE(platform::IsMainThread());
    std::atomic<bool> ranOnMain{false};
    LambdaThread thread([&](LambdaThread& self) {
        // The worker blocks until the main thread runs this. The main thread is inside WaitFor, so
        // WaitFor must run queued work, or neither thread returns.
        self.Synchronize([&] { ranOnMain = platform::IsMainThread(); });
    });
    thread.Resume();
    thread.WaitFor(); // would dead-lock if it did not run the synchronised work
    EXPECT_TRUE(ranOnMain);
}

// Thread A hands a no-op to the main thread; thread B hands over work that waits for
// A. Queued in either order into one batch, the main thread must get through both.
class WaitForInsideABatch : public testing::TestWithParam<bool> {};

TEST_P(WaitForInsideABatch, WakesEachWaiterAsSoonAsItsWorkIsDone)
{
    // This chooses whether B's request, which waits for A, is queued before or after A's no-op.
    const bool waiterFirst = GetParam();
    testing_support::HandOverCounter handOvers;
    std::atomic<pid_t> tidOfA{0};
    LambdaThread a([&](LambdaThread& self) {
        tidOfA = gettid();
        self.Synchronize([] {});
    });
    LambdaThread b([&](LambdaThread& self) { self.Synchronize([&] { a.WaitFor(); }); });
    LambdaThread& first = waiterFirst ? b : a;
    LambdaThread& second = waiterFirst ? a : b;
    first.Resume();
    // Waiting for one hand-over, then two, fixes the queue order before anything is served.
    ASSERT_TRUE(handOvers.WaitFor(1));
    second.Resume();
    ASSERT_TRUE(handOvers.WaitFor(2));
    // A must already sleep on its request; a waiter that never went to sleep would
    // not need waking.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The test polls for up to 20 seconds until A's thread is blocked, so that A is truly asleep
    // on its request when the batch runs.
    while (!testing_support::ThreadBlocked(tidOfA)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // One call serves the whole batch. When B's work calls a.WaitFor on the main thread, A's no-op
    // must be run and A woken, whichever was queued first.
    EXPECT_TRUE(platform::CheckSynchronize());
    b.WaitFor();
    a.WaitFor();
    EXPECT_TRUE(a.Finished());
    EXPECT_TRUE(b.Finished());
}

INSTANTIATE_TEST_SUITE_P(Thread, WaitForInsideABatch, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) {
                             return Info.param ? "WaiterQueuedFirst" : "WaiterQueuedSecond";
                         });

TEST(Thread, ExceptionInSynchronisedWorkIsRaisedInTheCallingThread)
{
    std::string caught;
    LambdaThread thread([&](LambdaThread& self) {
        try {
            // The exception is thrown on the main thread but caught here, around Synchronize.
            self.Synchronize([] { throw Exception("from the main thread"); });
        } catch (const Exception& e) {
            caught = e.Message();
        }
    });
    thread.Resume();
    thread.WaitFor();
    EXPECT_EQ(caught, "from the main thread");
    // Handled inside Execute, so the thread ends without a fatal exception.
    EXPECT_FALSE(thread.FatalException());
}

TEST(Thread, TerminateAndAWakeUpEndAWaitingThreadAtOnce)
{
    std::mutex mutex;
    std::condition_variable wake;
    LambdaThread thread([&](LambdaThread& self) {
        std::unique_lock lock(mutex);
        while (!self.Terminated())
            wake.wait(lock);
    });
    thread.Resume();
    {
        std::lock_guard lock(mutex);
        // Terminate is set under the mutex so the flag cannot change between the worker's check
        // and its wait. Without the lock, the notify below could be lost and WaitFor would hang.
        thread.Terminate();
    }
    wake.notify_all();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
}

TEST(Thread, ExceptionLeavingExecuteIsKeptAsFatalException)
{
    LambdaThread thread([](LambdaThread&) { throw std::runtime_error("lost"); });
    thread.Resume();
    thread.WaitFor();
    ASSERT_TRUE(thread.FatalException());
    // The kept exception gives back the text it was thrown with.
    EXPECT_EQ(ExceptionMessage(thread.FatalException()), "lost");
}

TEST(Thread, WaitForFromTheThreadItselfRaises)
{
    std::string message;
    LambdaThread thread([&](LambdaThread& self) {
        try {
            // Raises EThread instead of blocking forever on itself.
            self.WaitFor();
        } catch (const EThread& e) {
            message = e.Message();
        }
    });
    thread.Resume();
    thread.WaitFor();
    EXPECT_EQ(message, "Cannot call WaitFor on own thread");
}

struct SharedWaitCase : testing_support::NamedCase {
    int OtherWaiters;
    bool MainThreadWaitsToo;
};

class SharedWaitFor : public testing::TestWithParam<SharedWaitCase> {};

// One thread, waited for by several others at once; it ends only after the main
// thread has run its last synchronised step.
TEST_P(SharedWaitFor, EveryWaiterReturnsWhenTheThreadEnds)
{
    const SharedWaitCase& c = GetParam();
    // Shared with the waiters, which a fault could leave blocked for good.
    struct Shared {
        // The latch holds the worker back until every waiter is blocked in WaitFor.
        std::latch Release{1};
        std::atomic<bool> Synchronised{false};
        std::atomic<int> Returned{0};
        std::vector<std::atomic<pid_t>> Tids;
        // Shared is held through a shared_ptr so that waiters detached after a timeout still keep
        // it, and the worker inside it, alive.
        std::unique_ptr<LambdaThread> Worker;
    };
    auto shared = std::make_shared<Shared>();
    // One slot per other waiter; a 0 id means that waiter has not started yet.
    shared->Tids = std::vector<std::atomic<pid_t>>(static_cast<std::size_t>(c.OtherWaiters));
    shared->Worker = std::make_unique<LambdaThread>([s = shared.get()](LambdaThread& self) {
        s->Release.wait();
        self.Synchronize([s] { s->Synchronised = true; });
    });
    shared->Worker->Resume();
    std::vector<std::thread> waiters;
    for (std::size_t i = 0; i < shared->Tids.size(); ++i)
        waiters.emplace_back([shared, i] {
            shared->Tids[i] = gettid();
            shared->Worker->WaitFor();
            ++shared->Returned;
        });
    // Every waiter is inside WaitFor before the thread may end.
    EXPECT_TRUE(testing_support::WaitUntil([&] {
        for (const auto& tid : shared->Tids)
            if (tid == 0 || !testing_support::ThreadBlocked(tid))
                return false;
        return true;
    }));
    shared->Release.count_down();
    if (c.MainThreadWaitsToo)
        shared->Worker->WaitFor();
    const bool allReturned =
        testing_support::WaitUntil([&] { return shared->Returned == c.OtherWaiters; }, std::chrono::seconds(60));
    for (auto& waiter : waiters)
        allReturned ? waiter.join() : waiter.detach();
    EXPECT_TRUE(allReturned) << shared->Returned << " of " << c.OtherWaiters << " waiters returned";
    EXPECT_TRUE(shared->Synchronised);
}

INSTANTIATE_TEST_SUITE_P(Waiters, SharedWaitFor,
                         testing::Values(SharedWaitCase{{"TwoOtherThreads"}, 2, false},
                                         SharedWaitCase{{"ThreeOtherThreadsAndTheMainThread"}, 3, true}),
                         testing_support::CaseName());

// Work that takes long runs beside the main thread, which meanwhile serves what other
// threads hand to it, or waits as its wait hook says.
TEST(RunAside, OnTheMainThreadRunsTheWorkOnAnotherWhileTheQueueIsServed)
{
    std::atomic<bool> workDone{false};
    bool servedDuringWork = false;
    LambdaThread handingOver([&](LambdaThread& self) {
        self.Synchronize([&] { servedDuringWork = !workDone; });
    });
    handingOver.Resume();
    std::thread::id workThread;
    // The work runs on another thread and polls up to 20 seconds until handingOver has finished.
    // That can only happen if the main thread serves handingOver's Synchronize while RunAside
    // waits, which servedDuringWork records.
    platform::RunAside([&] {
        workThread = std::this_thread::get_id();
        // Done only once the main thread has taken the hand-over: it must serve it now.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!handingOver.Finished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        workDone = true;
    });
    handingOver.WaitFor();
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_TRUE(servedDuringWork);
}

TEST(RunAside, WaitsAsTheWaitHookSaysAndRaisesWhatTheWorkRaised)
{
    int waits = 0;
    // The hook is given a Done predicate; this one counts its calls and pumps until the work is
    // done.
    platform::SetMainThreadWait([&](const std::function<bool()>& Done) {
        ++waits;
        platform::PumpUntil(Done);
    });
    // The work's exception is raised again on the main thread with its own type.
    EXPECT_THROW(platform::RunAside([] { throw std::runtime_error("failed aside"); }), std::runtime_error);
    // Cleared so that later tests get the default wait.
    platform::SetMainThreadWait(nullptr);
    EXPECT_EQ(waits, 1);
}

TEST(RunAside, ElsewhereRunsTheWorkOnTheCallingThread)
{
    bool sameThread = false;
    std::thread other([&] {
        const auto caller = std::this_thread::get_id();
        // Off the main thread, the work runs inline on the caller.
        platform::RunAside([&] { sameThread = std::this_thread::get_id() == caller; });
    });
    other.join();
    EXPECT_TRUE(sameThread);
}

TEST(ExceptionHandler, ReceivesTheSenderAndTheMessage)
{
    testing_support::ExceptionRecorder recorder;
    LambdaThread sender([](LambdaThread&) {});
    try {
        throw Exception("handled centrally");
    } catch (...) {
        // Called inside the catch block, so the exception being handled is the one thrown above.
        platform::HandleException(&sender);
    }
    const auto entries = recorder.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Sender, &sender);
    EXPECT_EQ(entries[0].Message, "handled centrally");
}

} // namespace
