#include "platform/core/ExceptionHandler.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Synchronize.h"
#include "platform/core/Thread.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// Runs a given body as its Execute.
class LambdaThread : public TThread {
public:
    explicit LambdaThread(std::function<void(LambdaThread&)> Body) : FBody(std::move(Body)) {}
    using TThread::Terminated;

protected:
    void Execute() override { FBody(*this); }

private:
    std::function<void(LambdaThread&)> FBody;
};

TEST(Thread, StaysSuspendedUntilResumed)
{
    std::atomic<bool> ran{false};
    LambdaThread thread([&](LambdaThread&) { ran = true; });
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
        self.Synchronize([&] { ranOnMain = platform::IsMainThread(); });
    });
    thread.Resume();
    thread.WaitFor(); // would dead-lock if it did not run the synchronised work
    EXPECT_TRUE(ranOnMain);
}

// Whether the thread with this id sleeps in the kernel now (state S in /proc).
bool IsAsleep(pid_t Tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(Tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto afterName = text.rfind(')');
    return afterName != std::string::npos && afterName + 2 < text.size() && text[afterName + 2] == 'S';
}

// Thread A hands a no-op to the main thread; thread B hands over work that waits for
// A. Queued in either order into one batch, the main thread must get through both.
class WaitForInsideABatch : public testing::TestWithParam<bool> {};

TEST_P(WaitForInsideABatch, WakesEachWaiterAsSoonAsItsWorkIsDone)
{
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
    ASSERT_TRUE(handOvers.WaitFor(1));
    second.Resume();
    ASSERT_TRUE(handOvers.WaitFor(2));
    // A must already sleep on its request; a waiter that never went to sleep would
    // not need waking.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!IsAsleep(tidOfA)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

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
            self.Synchronize([] { throw Exception("from the main thread"); });
        } catch (const Exception& e) {
            caught = e.Message();
        }
    });
    thread.Resume();
    thread.WaitFor();
    EXPECT_EQ(caught, "from the main thread");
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
    EXPECT_EQ(ExceptionMessage(thread.FatalException()), "lost");
}

TEST(Thread, WaitForFromTheThreadItselfRaises)
{
    std::string message;
    LambdaThread thread([&](LambdaThread& self) {
        try {
            self.WaitFor();
        } catch (const EThread& e) {
            message = e.Message();
        }
    });
    thread.Resume();
    thread.WaitFor();
    EXPECT_EQ(message, "Cannot call WaitFor on own thread");
}

TEST(ExceptionHandler, ReceivesTheSenderAndTheMessage)
{
    testing_support::ExceptionRecorder recorder;
    LambdaThread sender([](LambdaThread&) {});
    try {
        throw Exception("handled centrally");
    } catch (...) {
        platform::HandleException(&sender);
    }
    const auto entries = recorder.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Sender, &sender);
    EXPECT_EQ(entries[0].Message, "handled centrally");
}

} // namespace
