// The port's threads against each other and against the main thread, through a
// pseudo-terminal: handlers that write or purge while the other thread reports,
// ports opened, closed and destroyed while the far side streams.
#include "comm/VaComm.h"
#include "platform/core/Synchronize.h"
#include "platform/serial/SerialConstants.h"

#include "CommTestSupport.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// The far side of a pseudo-terminal on a thread of its own: streams Sentence over
// and over and keeps everything the port sends back.
class StreamingFarSide {
public:
    StreamingFarSide(PseudoTerminal& Pty, std::string Sentence)
        : FThread([this, fd = Pty.MasterFd(), sentence = std::move(Sentence)] {
              std::size_t offset = 0;
              while (!FStop) {
                  pollfd ready{fd, POLLIN | POLLOUT, 0};
                  if (poll(&ready, 1, 10) != 1)
                      continue;
                  if (ready.revents & POLLIN) {
                      char buffer[4096];
                      const ssize_t n = read(fd, buffer, sizeof buffer);
                      if (n > 0) {
                          std::lock_guard lock(FMutex);
                          FReceived.append(buffer, static_cast<std::size_t>(n));
                      }
                  }
                  if (ready.revents & POLLOUT) {
                      const ssize_t n = write(fd, sentence.data() + offset, sentence.size() - offset);
                      if (n > 0)
                          offset = (offset + static_cast<std::size_t>(n)) % sentence.size();
                  }
              }
          })
    {
    }
    ~StreamingFarSide()
    {
        FStop = true;
        FThread.join();
    }
    std::size_t ReceivedSize() const
    {
        std::lock_guard lock(FMutex);
        return FReceived.size();
    }

private:
    std::atomic<bool> FStop{false};
    mutable std::mutex FMutex;
    std::string FReceived;
    std::thread FThread;
};

const std::string sentence = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

// Whether Data is an unbroken piece of Sentence repeated: nothing lost, doubled or
// out of order.
bool IsUnbrokenStream(const std::string& Data)
{
    if (Data.empty())
        return true;
    for (std::size_t start = 0; start < sentence.size(); ++start) {
        bool fits = true;
        for (std::size_t i = 0; i < Data.size() && fits; ++i)
            fits = Data[i] == sentence[(start + i) % sentence.size()];
        if (fits)
            return true;
    }
    return false;
}

// A client that sends back every block it receives and keeps what it got.
class EchoingClient : public RecordingClient {
public:
    EchoingClient()
    {
        OnData = [this](PVaData Data, int Count) { Link.WriteBuf(Data, Count); };
    }
};

class OpenCloseWhileStreaming : public testing::TestWithParam<bool> {
protected:
    OpenCloseWhileStreaming() { Devices.Link("COM7", Pty.SlavePath()); }

    std::unique_ptr<TVaComm> NewPort()
    {
        auto port = std::make_unique<TVaComm>(nullptr);
        port->SetPortNum(7);
        port->SetSyncThreads(GetParam());
        // Room for the echo of the largest block a read hands over.
        port->Buffers()->SetWriteSize(2 * VaDataSize);
        return port;
    }

    ScopedDeviceDirectory Devices;
    PseudoTerminal Pty;
    ExceptionRecorder Exceptions;
};

// Every opening starts while data already waits, so the first handler may write
// before Open returns; every other port is destroyed while still open.
TEST_P(OpenCloseWhileStreaming, AnEchoingClientSurvivesAndEachOpeningReceivesInOrder)
{
    StreamingFarSide far(Pty, sentence);
    for (int round = 0; round < 24; ++round) {
        EchoingClient client;
        auto port = NewPort();
        port->InsertClient(&client.Link);
        port->Open();
        ASSERT_TRUE(WaitUntil([&] { return client.Size() >= 2 * sentence.size(); })) << "round " << round;
        if (round % 2 == 0)
            port->Close();
        port.reset();
        EXPECT_TRUE(IsUnbrokenStream(client.Data())) << "round " << round;
    }
    EXPECT_GT(far.ReceivedSize(), 0u);
    EXPECT_TRUE(Exceptions.Messages().empty()) << Exceptions.Messages().front();
}

INSTANTIATE_TEST_SUITE_P(SyncThreads, OpenCloseWhileStreaming, testing::Bool());

// A port that tells its event thread's handlers when Close has asked the thread to
// stop.
class ObservedPort : public TVaComm {
public:
    using TVaComm::TVaComm;
    ~ObservedPort() override
    {
        Destroying();
        Close();
    }
    bool EventThreadStopping() const { return EventThread() && EventThread()->Terminated(); }
};

TEST(SyncThreadsChange, ClosesAPortWhoseThreadsRunOnTheirOwn)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM7", pty.SlavePath());
    ObservedPort port(nullptr);
    port.SetPortNum(7);
    port.SetSyncThreads(false);
    std::atomic<bool> handled{false};
    std::atomic<int> waiting{-1};
    // Once Close is under way, the handler still on the event thread asks the port
    // how much waits, as a handler may.
    port.OnRxChar = [&](TObject*, int) {
        if (handled.exchange(true))
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!port.EventThreadStopping() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        waiting = port.ReadBufUsed();
    };
    port.Open();
    pty.Send("x");
    // Takes effect at the next opening; the running threads go on handling their
    // events themselves, also while Close waits for them.
    port.SetSyncThreads(true);
    ASSERT_TRUE(WaitUntil([&] { return handled.load(); }));
    port.Close();
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(waiting, 1);
}

// Handlers on the event thread (SyncThreads False) that write and purge while the
// write thread reports to the same client.
class HandlerOnTheEventThread : public testing::Test {
protected:
    HandlerOnTheEventThread()
    {
        Devices.Link("COM7", Pty.SlavePath());
        Port.SetPortNum(7);
        Port.SetSyncThreads(false);
        Port.InsertClient(&Client.Link);
    }
    ~HandlerOnTheEventThread() override { Port.Close(); }

    // Runs Handler once, on the first block received.
    void OnFirstBlock(std::function<void()> Handler)
    {
        Client.OnData = [this, Handler = std::move(Handler)](PVaData, int) {
            if (!FHandled.exchange(true)) {
                Handler();
                FHandlerDone = true;
            }
        };
    }

    // What the far side has received, once at least Count bytes arrived.
    std::string FarSideGot(std::size_t Count)
    {
        std::string got;
        WaitUntil([&] {
            Pty.ReceiveWaiting(got, Count);
            return got.size() >= Count;
        });
        return got;
    }

    ScopedDeviceDirectory Devices;
    PseudoTerminal Pty;
    RecordingClient Client;
    TVaComm Port{nullptr};
    ExceptionRecorder Exceptions;
    std::atomic<bool> FHandled{false};
    std::atomic<bool> FHandlerDone{false};
};

TEST_F(HandlerOnTheEventThread, WritesMoreThanTheQueueHoldsWhileTheWriteThreadReports)
{
    const std::string block(1500, 'w');
    OnFirstBlock([&] {
        for (int i = 0; i < 3; ++i)
            Client.Link.WriteBuf(block.data(), static_cast<int>(block.size()));
    });
    Port.Open();
    Pty.Send("go");
    EXPECT_EQ(FarSideGot(3 * block.size()), block + block + block);
    ASSERT_TRUE(WaitUntil([&] { return FHandlerDone.load(); }));
    EXPECT_TRUE(Exceptions.Messages().empty()) << Exceptions.Messages().front();
}

TEST_F(HandlerOnTheEventThread, PurgesWhatItQueuedWhileTheWriteThreadReports)
{
    OnFirstBlock([&] {
        Client.Link.WriteText("a");
        // The write thread now reports the emptied queue to this client.
        Pty.Receive(1);
        Port.SetXon(false); // the line takes nothing until the purge is over
        Client.Link.WriteText(std::string(1500, 'p'));
        Client.Link.PurgeWrite();
        Port.SetXon(true);
        Client.Link.WriteText("END");
    });
    Port.Open();
    Pty.Send("go");
    // The handler reads the far side itself until it is done.
    ASSERT_TRUE(WaitUntil([&] { return FHandlerDone.load(); }));
    EXPECT_EQ(FarSideGot(3), "END");
    EXPECT_TRUE(Exceptions.Messages().empty()) << Exceptions.Messages().front();
}

// Both modes, through a pseudo-terminal with a fresh port each.
class BothModesOnPty : public testing::TestWithParam<bool> {
protected:
    BothModesOnPty()
    {
        Devices.Link("COM7", Pty.SlavePath());
        Port.SetPortNum(7);
        Port.SetSyncThreads(GetParam());
    }
    ~BothModesOnPty() override { Port.Close(); }

    ScopedDeviceDirectory Devices;
    PseudoTerminal Pty;
    TVaComm Port{nullptr};
    ExceptionRecorder Exceptions;
};

// A client that frees its own link from inside its first delivery.
class SelfDetachingClient : public IVaCommUser {
public:
    void HandleEvents(int) override {}
    void HandleData(PVaData, int) override
    {
        Link.reset();
        ++Blocks;
    }
    std::unique_ptr<TVaDispatcher> Link = std::make_unique<TVaDispatcher>(this);
    std::atomic<int> Blocks{0};
};

TEST_P(BothModesOnPty, AClientMayFreeItsLinkInsideItsDelivery)
{
    SelfDetachingClient leaving;
    RecordingClient staying;
    Port.InsertClient(leaving.Link.get());
    Port.InsertClient(&staying.Link);
    Port.Open();
    Pty.Send("first");
    ASSERT_TRUE(WaitUntil([&] { return staying.Size() >= 5; }));
    Pty.Send("second");
    ASSERT_TRUE(WaitUntil([&] { return staying.Size() >= 11; }));
    EXPECT_EQ(staying.Data(), "firstsecond");
    EXPECT_EQ(leaving.Blocks, 1);
}

// Detaching on the main thread while the event thread delivers to that link waits for
// the delivery to end: afterwards the client may go.
TEST(DetachDuringDelivery, RemoveClientReturnsOnlyOnceTheDeliveryHasEnded)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM7", pty.SlavePath());
    TVaComm port(nullptr);
    port.SetPortNum(7);
    port.SetSyncThreads(false);
    RecordingClient client;
    const pid_t mainThread = gettid();
    std::atomic<bool> inside{false};
    std::atomic<bool> removing{false};
    std::atomic<bool> handled{false};
    client.OnData = [&](PVaData, int) {
        if (handled.exchange(true))
            return;
        inside = true;
        // Stays until the main thread is asleep in RemoveClient, waiting for it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(removing && ThreadBlocked(mainThread)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        inside = false;
    };
    port.InsertClient(&client.Link);
    port.Open();
    pty.Send("x");
    ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
    removing = true;
    port.RemoveClient(&client.Link);
    EXPECT_FALSE(inside) << "RemoveClient returned while the delivery still ran";
    port.Close();
}

// The handler of the write thread's own notice purges what it has just queued: no
// acknowledgement can come from a thread that is busy handing over that notice.
TEST_P(BothModesOnPty, APurgeInsideOnTxEmptyClearsTheQueueAtOnce)
{
    std::atomic<bool> handled{false};
    std::atomic<bool> handlerDone{false};
    std::string first;
    Port.OnTxEmpty = [&](TObject*) {
        if (handled.exchange(true))
            return;
        first = Pty.Receive(1); // a purge of the output also takes what is in transit
        Port.SetXon(false); // the purged bytes could otherwise leave before the purge
        Port.WriteText("0123456789ABCDEF");
        Port.PurgeWrite();
        Port.SetXon(true);
        Port.WriteText("END");
        handlerDone = true;
    };
    Port.Open();
    Port.WriteText("a");
    std::string got;
    ASSERT_TRUE(WaitUntil([&] {
        Pty.ReceiveWaiting(got, 3);
        return handlerDone && got.size() >= 3;
    }));
    EXPECT_EQ(first + got, "aEND");
    EXPECT_TRUE(Exceptions.Messages().empty()) << Exceptions.Messages().front();
    Port.Close(); // the handler uses this test's variables
}

INSTANTIATE_TEST_SUITE_P(SyncThreads, BothModesOnPty, testing::Bool());

// The default port (work handed to the main thread): the write thread's notice of an
// emptied queue and the event thread's OnRxChar wait in one batch, and the handler
// purges what it has just queued.
TEST(HandOversInOneBatch, APurgeInsideOnRxChar)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM7", pty.SlavePath());
    TVaComm port(nullptr);
    port.SetPortNum(7);
    port.OnRxChar = [&](TObject*, int) {
        port.ReadText();
        port.WriteText("0123456789ABCDEF");
        port.PurgeWrite();
    };
    port.Open();
    {
        HandOverCounter handOvers;
        port.WriteText("a");
        ASSERT_TRUE(handOvers.WaitFor(1)); // the write thread's notice
        ASSERT_EQ(pty.Receive(1), "a");
        port.SetXon(false); // the purged bytes could otherwise leave before the purge
        pty.Send("x");
        ASSERT_TRUE(handOvers.WaitFor(2)); // the event thread's OnRxChar
    }
    EXPECT_TRUE(platform::CheckSynchronize());
    port.SetXon(true);
    port.WriteText("END");
    std::string got;
    ASSERT_TRUE(WaitUntil([&] {
        pty.ReceiveWaiting(got, 3);
        return got.size() >= 3;
    }));
    EXPECT_EQ(got, "END");
    port.Close();
}

} // namespace
