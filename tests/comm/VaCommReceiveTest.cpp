// The receive path through a pseudo-terminal, with the port's handling on the main
// thread (SyncThreads) and on the event thread.
#include "comm/VaComm.h"
#include "platform/core/Synchronize.h"

#include "CommTestSupport.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace testing_support;

namespace {

// Byte i is (i*7 + i/251) & 0xFF, so i=1 gives 7 and i=251 gives (1757+1) & 0xFF = 222. The i/251
// term keeps the pattern from repeating every 256 bytes, so a block that is lost, doubled or moved
// shows in the comparison.
std::string Pattern(std::size_t Size)
{
    std::string data(Size, '\0');
    for (std::size_t i = 0; i < Size; ++i)
        data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return data;
}

// The parameter is SyncThreads: true runs the port's handling on the main thread, false on the
// event thread. The destructor closes the port before any member is destroyed, so the pty and the
// link outlive the open port.
class Receive : public testing::TestWithParam<bool> {
protected:
    Receive()
    {
        Devices.Link("COM7", Pty.SlavePath());
        // Port number 7 opens COM7, the link to the pty's slave made just above.
        Port.SetPortNum(7);
        Port.SetSyncThreads(GetParam());
    }
    ~Receive() override { Port.Close(); }

    ScopedDeviceDirectory Devices;
    PseudoTerminal Pty;
    TVaComm Port{nullptr};
};

TEST_P(Receive, BlocksReachAnAttachedClientInOrderAndComplete)
{
    RecordingClient client;
    Port.InsertClient(&client.Link);
    std::atomic<int> rxChars{0};
    Port.OnRxChar = [&](TObject*, int) { ++rxChars; };
    Port.Open();
    const std::string sentences = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
                                  "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
    for (int i = 0; i < 20; ++i)
        Pty.Send(sentences);
    // Twenty copies of the two sentences are sent, the test waits until their full length has
    // arrived, and then it compares the bytes exactly.
    ASSERT_TRUE(WaitUntil([&] { return client.Size() >= sentences.size() * 20; }));
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += sentences;
    EXPECT_EQ(client.Data(), expected);
    // With a client attached, OnRxChar is never called, because the client takes the data instead.
    EXPECT_EQ(rxChars, 0);
    // Every delivery carries at least one byte, so no empty block reaches the client.
    for (int block : client.Blocks())
        EXPECT_GE(block, 1);
}

TEST_P(Receive, WithoutAClientOnRxCharReportsTheBacklogAndNothingIsRead)
{
    std::mutex mutex;
    std::vector<int> counts;
    // The handler may run on the event thread while the test reads counts, hence the mutex. Sender
    // must be the port itself.
    Port.OnRxChar = [&](TObject* Sender, int Count) {
        EXPECT_EQ(Sender, &Port);
        std::lock_guard lock(mutex);
        counts.push_back(Count);
    };
    Port.Open();
    Pty.Send("first");
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return !counts.empty() && counts.back() == 5;
    }));
    Pty.Send("second");
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        // Nothing reads in between, so the second event reports 5 + 6 = 11 bytes, the whole
        // backlog and not just what is new.
        return counts.back() == 11;
    })) << "the next event reports the whole backlog";
    // ReadText takes everything queued, so a second call finds nothing.
    EXPECT_EQ(Port.ReadText(), "firstsecond");
    EXPECT_EQ(Port.ReadText(), "");
}

TEST_P(Receive, TwoClientsAreServedInAttachmentOrderThenOnRxBuf)
{
    std::mutex mutex;
    std::vector<std::string> order;
    RecordingClient first, second;
    first.OnData = [&](PVaData, int) {
        std::lock_guard lock(mutex);
        order.push_back("first");
    };
    second.OnData = [&](PVaData, int) {
        std::lock_guard lock(mutex);
        order.push_back("second");
    };
    std::string viaRxBuf;
    Port.OnRxBuf = [&](TObject*, PVaData Data, int Count) {
        std::lock_guard lock(mutex);
        order.push_back("OnRxBuf");
        viaRxBuf.append(Data, static_cast<std::size_t>(Count));
    };
    Port.InsertClient(&first.Link);
    Port.InsertClient(&second.Link);
    Port.Open();
    Pty.Send("$GPZDA,201530.00,04,07,2002,00,00*60\r\n");
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return viaRxBuf.size() == 38;
    }));
    // Both clients receive the same bytes.
    EXPECT_EQ(first.Data(), second.Data());
    std::lock_guard lock(mutex);
    // Each delivery goes to the first client, then the second, then OnRxBuf, so the order list
    // grows in triples, whatever the number of deliveries.
    ASSERT_EQ(order.size() % 3, 0u);
    for (std::size_t i = 0; i < order.size(); i += 3) {
        EXPECT_EQ(order[i], "first");
        EXPECT_EQ(order[i + 1], "second");
        EXPECT_EQ(order[i + 2], "OnRxBuf");
    }
}

TEST_P(Receive, DisabledControlsStillReadButDeliverOnlyToOnRxBuf)
{
    RecordingClient client;
    Port.InsertClient(&client.Link);
    std::mutex mutex;
    std::string viaRxBuf;
    Port.OnRxBuf = [&](TObject*, PVaData Data, int Count) {
        std::lock_guard lock(mutex);
        viaRxBuf.append(Data, static_cast<std::size_t>(Count));
    };
    // While controls are disabled, clients get nothing, but the port still reads from the device
    // and hands the bytes to OnRxBuf. It is disabled twice here to show the count does not matter.
    Port.DisableControls();
    Port.DisableControls();
    Port.Open();
    Pty.Send("unseen");
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return viaRxBuf == "unseen";
    }));
    EXPECT_EQ(client.Data(), "");
    EXPECT_EQ(Port.ReadBufUsed(), 0) << "the bytes were read all the same";
    Port.EnableControls(); // one undoes any number
    Pty.Send("seen");
    ASSERT_TRUE(WaitUntil([&] { return client.Data() == "seen"; }));
}

TEST_P(Receive, AMegabyteBurstArrivesCompleteAndInOrder)
{
    RecordingClient client;
    Port.InsertClient(&client.Link);
    Port.Open();
    const std::string burst = Pattern(1 << 20);
    // The burst is sent from its own thread, so the test thread stays free to wait while the pty
    // takes the bytes in pieces.
    std::thread sender([&] { Pty.Send(burst); });
    // Sixty seconds, because a megabyte needs longer than the usual limit.
    const bool complete = WaitUntil([&] { return client.Size() >= burst.size(); }, std::chrono::seconds(60));
    sender.join();
    ASSERT_TRUE(complete) << client.Size() << " bytes arrived";
    // The strings are compared with == rather than EXPECT_EQ, so a failure does not print a
    // megabyte twice.
    EXPECT_TRUE(client.Data() == burst) << "bytes lost, doubled or out of order";
}

TEST_P(Receive, ASlowReaderLosesNothingWhenTheQueueFills)
{
    // No client and no handler: the queue fills and waits for the reader.
    Port.Buffers()->SetReadSize(64);
    Port.Open();
    const std::string data = Pattern(5000);
    Pty.Send(data);
    std::string got;
    // Each pass takes what is queued. The 5000 bytes pass through a 64-byte queue in many passes,
    // and all of them must arrive in order.
    ASSERT_TRUE(WaitUntil([&] {
        got += Port.ReadText();
        return got.size() >= data.size();
    }));
    EXPECT_TRUE(got == data);
}

// The name generator turns true into OnMainThread and false into OnEventThread.
INSTANTIATE_TEST_SUITE_P(SyncThreads, Receive, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "OnMainThread" : "OnEventThread"; });

// A fixture for reads the test makes itself, on COM7 linked to a pty, with nothing read behind its
// back.
class DirectReads : public testing::Test {
protected:
    DirectReads()
    {
        Devices.Link("COM7", Pty.SlavePath());
        Port.SetPortNum(7);
        Port.SetMonitorEvents({}); // no event thread: the test reads
    }

    ScopedDeviceDirectory Devices;
    PseudoTerminal Pty;
    TVaComm Port{nullptr};
};

TEST_F(DirectReads, DoNothingOnAClosedPort)
{
    char buffer[8];
    // On a closed port every read and query returns 0, empty or false instead of throwing.
    EXPECT_EQ(Port.ReadBuf(buffer, sizeof buffer), 0);
    EXPECT_EQ(Port.ReadText(), "");
    char ch;
    EXPECT_FALSE(Port.ReadChar(ch));
    EXPECT_EQ(Port.ReadBufUsed(), 0);
    EXPECT_EQ(Port.ReadBufFree(), 0);
    EXPECT_EQ(Port.UARTWriteBufUsed(), 0);
    EXPECT_FALSE(Port.WaitChar(0));
    EXPECT_FALSE(Port.WaitChar(-1)) << "no byte can come to end the wait";
}

TEST_F(DirectReads, ReturnAtOnceWithWhatIsWaiting)
{
    Port.Open();
    // With nothing queued, WaitChar(0) returns false at once, and ReadChar and ReadText return
    // nothing.
    EXPECT_FALSE(Port.WaitChar(0));
    char ch = 'x';
    EXPECT_FALSE(Port.ReadChar(ch));
    EXPECT_EQ(Port.ReadText(), "");
    Pty.Send("AB");
    // WaitChar returns as soon as a byte is there. ReadBufUsed may still show only "A", hence the
    // wait for both bytes.
    ASSERT_TRUE(Port.WaitChar(20000));
    ASSERT_TRUE(WaitUntil([&] { return Port.ReadBufUsed() == 2; }));
    // The free space is the default 4096-byte queue minus the 2 waiting bytes, which gives 4094.
    EXPECT_EQ(Port.ReadBufFree(), 4096 - 2);
    EXPECT_EQ(Port.UARTReadBufUsed(), 2);
    ASSERT_TRUE(Port.ReadChar(ch));
    EXPECT_EQ(ch, 'A');
    char buffer[8];
    // ReadBuf returns the number of bytes it took: only "B" was left, though the buffer holds 8.
    EXPECT_EQ(Port.ReadBuf(buffer, sizeof buffer), 1);
    EXPECT_EQ(buffer[0], 'B');
}

TEST_F(DirectReads, ReadCharWaitTakesAByteThatArrivesDuringTheWait)
{
    Port.Open();
    // The byte is sent from another thread, so it can arrive while ReadCharWait is already
    // waiting.
    std::thread sender([&] { Pty.Send("Z"); });
    char ch = 0;
    const bool got = Port.ReadCharWait(ch, 20000);
    sender.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(ch, 'Z');
}

class NegativeWaitChar : public DirectReads, public testing::WithParamInterface<int> {};

// -1, -2 and the smallest int, which cannot be negated, all mean waiting without a limit.
TEST_P(NegativeWaitChar, WaitsWithoutLimitForAByte)
{
    Port.Open();
    std::atomic<int> tid{0};
    std::atomic<bool> returned{false};
    std::atomic<bool> arrived{false};
    std::thread caller([&] {
        // The caller's thread id lets ThreadBlocked check that it sleeps in the kernel, not that
        // it has returned or is spinning.
        tid = gettid();
        arrived = Port.WaitChar(GetParam());
        returned = true;
    });
    // Either it has given up at once, or it waits.
    EXPECT_TRUE(WaitUntil([&] { return returned || (tid != 0 && ThreadBlocked(tid)); }));
    // The wait above ends either way, and this check tells which one happened.
    EXPECT_FALSE(returned) << "gave up before any byte was sent";
    Pty.Send("N");
    EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
    caller.join();
    EXPECT_TRUE(arrived);
    char ch = 0;
    EXPECT_TRUE(Port.ReadChar(ch));
    EXPECT_EQ(ch, 'N');
}

INSTANTIATE_TEST_SUITE_P(TimeOuts, NegativeWaitChar, testing::Values(-1, -2, std::numeric_limits<int>::min()));

TEST_F(DirectReads, NullStrippingDropsNullBytes)
{
    // With coNullStrip set, the three null bytes among the six are removed and "abc" is left.
    Port.SetOptions({coNullStrip});
    Port.Open();
    // The explicit length 6 is needed because the literal holds null bytes, and the string would
    // otherwise end at the first one.
    Pty.Send(std::string("a\0b\0\0c", 6));
    std::string got;
    ASSERT_TRUE(WaitUntil([&] {
        got += Port.ReadText();
        return got.size() >= 3;
    }));
    EXPECT_EQ(got, "abc");
}

// "80 % full" is reported once, when an arrival crosses the mark: also when one
// arrival crosses it from far below, and not again for arrivals above it.
TEST(Rx80Full, IsReportedOnceWhenTheInputQueueCrossesTheMark)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM7", pty.SlavePath());
    TVaComm port(nullptr);
    port.SetPortNum(7);
    port.SetMonitorEvents({ceRxChar, ceRxFlag, ceRx80Full});
    // With ceRxFlag monitored and '!' as the event character, OnRxFlag fires when a '!' arrives.
    port.EventChars()->SetEventChar('!');
    int reports = 0;
    bool sentinel = false;
    port.OnRx80Full = [&](TObject*) { ++reports; };
    port.OnRxFlag = [&](TObject*) { sentinel = true; };
    port.Open(); // nobody reads: what arrives stays in the 4096-byte queue
    std::size_t sent = 0;
    const auto arrive = [&](const std::string& Bytes) {
        pty.Send(Bytes);
        sent += Bytes.size();
        // Each arrival waits until the queue holds everything sent so far, so the port sees the
        // arrivals one by one.
        ASSERT_TRUE(WaitUntil([&] { return port.ReadBufUsed() == static_cast<int>(sent); }));
    };
    // 80 % of the 4096-byte queue is 3276.8 bytes. The 3500 bytes cross it from empty in one
    // arrival, and the five 10-byte arrivals (3510 to 3550) stay above it and must not report
    // again.
    arrive(std::string(3500, 'a'));
    for (int i = 0; i < 5; ++i)
        arrive(std::string(10, 'b'));
    arrive("!");
    // The event character comes last: once it is reported, so is all before it.
    ASSERT_TRUE(WaitUntil([&] { return sentinel; }));
    EXPECT_EQ(reports, 1);
    port.Close();
}

// Once the device has hung up, reads and status queries fail with the system's
// code, as they do for any other failure, so a program that polls learns of it. The
// port's threads stay quiet: no error reaches the central handler.
TEST(HungUpDevice, ReadsAndQueriesFail)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM7", pty.SlavePath());
    ExceptionRecorder exceptions;
    TVaComm port(nullptr);
    port.SetPortNum(7);
    port.Open();
    // The port answers normally before the hang-up.
    EXPECT_EQ(port.ReadBufUsed(), 0);
    // After the hang-up, each call below must throw an EVaCommError with errno 5, as any other
    // failure would.
    pty.HangUp();
    const std::vector<std::pair<std::string, std::function<void()>>> failing = {
        {"Read error (5), Input/output error", [&] { char c; port.ReadBuf(&c, 1); }},
        {"Error retrieving statistics (5), Input/output error", [&] { port.ReadBufUsed(); }},
        {"Error retrieving statistics (5), Input/output error", [&] { port.UARTWriteBufUsed(); }},
        {"Error retrieving statistics (5), Input/output error", [&] { port.CTSHold(); }},
    };
    // A call that returns adds a failure, and the loop goes on to check the next call.
    for (const auto& [message, call] : failing) {
        try {
            call();
            ADD_FAILURE() << "no error, expected " << message;
        } catch (const EVaCommError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    EXPECT_FALSE(port.WaitChar(-1)) << "no byte can come any more: the wait ends";
    // This loops while CheckSynchronize still finds handed-over work, so any error the threads
    // queued for the main thread reaches the recorder before the check below.
    while (platform::CheckSynchronize(100)) {
        // what the threads handed over, until they are quiet
    }
    // The message is built only when the expectation fails, and then the list has an entry for
    // front().
    EXPECT_TRUE(exceptions.Messages().empty()) << exceptions.Messages().front();
    port.Close();
    EXPECT_FALSE(port.Active());
}

TEST(ReceiveIdle, AnIdleOrHungUpPortDoesNotSpinAndStillCloses)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM7", pty.SlavePath());
    TVaComm port(nullptr);
    port.SetPortNum(7);
    // Every line event is monitored, so the event thread watches the device for all of them while
    // idle and after the hang-up.
    port.SetMonitorEvents({ceError, ceRxChar, ceCts, ceDsr, ceRlsd, ceRing, ceBreak});
    port.Open();
    // A spinning thread would take most of a core; an idle one takes nothing.
    EXPECT_LT(CpuOverASecond(), 0.3);
    pty.HangUp();
    // Close must still end the threads after the hang-up, leaving the port inactive.
    EXPECT_LT(CpuOverASecond(), 0.3) << "a hung-up device must not be polled again and again";
    port.Close();
    EXPECT_FALSE(port.Active());
}

} // namespace
