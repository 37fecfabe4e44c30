// Gathering received data on a pseudo-terminal: with GatherInterval set, arrivals
// reach the port's handling at most once per interval, in order and complete.
#include "comm/VaComm.h"

#include "CommTestSupport.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Long enough that nothing held back for it can pass the test's own waits.
constexpr int foreverMs = 60000;

class Gather : public testing::TestWithParam<bool> {
protected:
    Gather()
    {
        Devices.Link("COM7", Pty.SlavePath());
        Port.SetPortNum(7);
        Port.SetSyncThreads(GetParam());
    }
    ~Gather() override { Port.Close(); }

    // Whether Data has arrived in full, waiting for it (several seconds at most).
    static bool Arrives(const RecordingClient& Client, const std::string& Data)
    {
        return WaitUntil([&] { return Client.Size() >= Data.size(); }) && Client.Data() == Data;
    }

    ScopedDeviceDirectory Devices;
    PseudoTerminal Pty;
    TVaComm Port{nullptr};
};

// What a far side sends in twenty writes, 10 ms apart, from a thread of its own while
// the test serves the main thread.
struct Trickle {
    static constexpr int Writes = 20;

    explicit Trickle(PseudoTerminal& Far)
    {
        for (int i = 0; i < Writes; ++i)
            Sent += "$GPGGA," + std::to_string(100000 + i) + ",4807.038,N*47\r\n";
        Writer = std::thread([&Far, this] {
            const std::size_t piece = Sent.size() / Writes;
            for (int i = 0; i < Writes; ++i) {
                Far.Send(Sent.substr(static_cast<std::size_t>(i) * piece, i + 1 < Writes ? piece : std::string::npos));
                std::this_thread::sleep_for(10ms);
            }
        });
    }
    ~Trickle() { Writer.join(); }

    std::string Sent;
    std::thread Writer;
};

TEST_P(Gather, WritesTenMillisecondsApartArriveInFewerLargerBlocksInOrder)
{
    RecordingClient client;
    Port.InsertClient(&client.Link);
    Port.SetGatherInterval(300);
    Port.Open();
    Trickle trickle(Pty);
    ASSERT_TRUE(Arrives(client, trickle.Sent)) << "bytes lost, doubled or out of order";
    // The first write goes at once, the rest within one or two intervals.
    EXPECT_LE(client.Blocks().size(), static_cast<std::size_t>(Trickle::Writes / 2));
}

TEST_P(Gather, OnRxCharIsCalledFewerTimesWithLargerCounts)
{
    std::mutex mutex;
    std::string read;
    int calls = 0;
    Port.OnRxChar = [&](TObject*, int Count) {
        const std::string taken = Port.ReadText();
        EXPECT_EQ(static_cast<int>(taken.size()), Count);
        std::lock_guard lock(mutex);
        read += taken;
        ++calls;
    };
    Port.SetGatherInterval(300);
    Port.Open();
    Trickle trickle(Pty);
    const auto readSoFar = [&] {
        std::lock_guard lock(mutex);
        return read;
    };
    ASSERT_TRUE(WaitUntil([&] { return readSoFar().size() >= trickle.Sent.size(); }));
    EXPECT_EQ(readSoFar(), trickle.Sent);
    std::lock_guard lock(mutex);
    EXPECT_LE(calls, Trickle::Writes / 2);
}

TEST_P(Gather, WithoutAnIntervalEachArrivalIsABlockOfItsOwn)
{
    RecordingClient client;
    Port.InsertClient(&client.Link);
    Port.Open();
    std::string sent;
    for (const std::string piece : {"$GPZDA,", "201530.00,04,", "07,2002,00,00*60\r\n"}) {
        Pty.Send(piece);
        sent += piece;
        ASSERT_TRUE(Arrives(client, sent));
    }
    EXPECT_EQ(client.Blocks(), (std::vector<int>{7, 13, 18}));
}

// Switched on while the port is open: the next arrival follows a quiet spell and
// goes at once, the one after it waits for the interval, and closing ends that wait.
TEST_P(Gather, TheFirstArrivalAfterAQuietSpellGoesAtOnceAndCloseEndsAWait)
{
    RecordingClient client;
    Port.InsertClient(&client.Link);
    Port.Open();
    Pty.Send("before ");
    ASSERT_TRUE(Arrives(client, "before "));
    Port.SetGatherInterval(foreverMs);
    Pty.Send("quiet ");
    ASSERT_TRUE(Arrives(client, "before quiet ")) << "held back after a quiet spell";
    Pty.Send("held");
    EXPECT_FALSE(WaitUntil([&] { return client.Size() > 13; }, 300ms)) << "handed over within the interval";
    const auto closing = std::chrono::steady_clock::now();
    Port.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 10s) << "Close waited for the interval to end";
}

// Switched off while the thread sleeps out a long interval: what it holds goes at
// once, and so does what comes after.
TEST_P(Gather, SwitchedOffWhileHoldingDataHandsThemOverAtOnce)
{
    RecordingClient client;
    Port.InsertClient(&client.Link);
    Port.SetGatherInterval(foreverMs);
    Port.Open();
    Pty.Send("quiet ");
    ASSERT_TRUE(Arrives(client, "quiet "));
    Pty.Send("held ");
    ASSERT_FALSE(WaitUntil([&] { return client.Size() > 6; }, 300ms)) << "handed over within the interval";
    Port.SetGatherInterval(0);
    EXPECT_TRUE(Arrives(client, "quiet held ")) << "held back for the old interval";
    Pty.Send("after");
    EXPECT_TRUE(Arrives(client, "quiet held after"));
}

// An interval that brought half an input queue or more is watched: the next goes as
// soon as the queue is full. (A slower one sleeps out the interval, and the driver
// keeps what comes.)
TEST_P(Gather, AFullInputQueueGoesWithoutWaitingForTheInterval)
{
    RecordingClient client;
    Port.InsertClient(&client.Link);
    Port.Buffers()->SetReadSize(64);
    Port.SetGatherInterval(foreverMs);
    Port.Open();
    std::string sent;
    for (int i = 0; sent.size() < 5000; ++i)
        sent += "$GPGSV,3,1,11," + std::to_string(i) + "*74\r\n";
    Pty.Send(sent.substr(0, 200));
    ASSERT_TRUE(Arrives(client, sent.substr(0, 200))) << "held back after a quiet spell";
    Pty.Send(sent.substr(200));
    EXPECT_TRUE(Arrives(client, sent));
}

INSTANTIATE_TEST_SUITE_P(SyncThreads, Gather, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "OnMainThread" : "OnEventThread"; });

} // namespace
