// The transmit path: the output queue, the write thread and direct writes, through a
// pseudo-terminal and on the simulated device (held lines, failing writes).
#include "comm/VaComm.h"
#include "comm/VaCommMessages.h"
#include "platform/core/Exceptions.h"
#include "platform/serial/SerialConstants.h"

#include "CommTestSupport.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace testing_support;
using serial::SimulatedPort;
using Clock = std::chrono::steady_clock;

namespace {

// Fills Size bytes, with byte i set to (i*13 + i/997) & 0xFF. The i/997 term bumps the sequence by
// one every 997 bytes. Examples: byte 1 is 13, and byte 997 is (12961 + 1) & 0xFF = 162.
std::string Pattern(std::size_t Size)
{
    std::string data(Size, '\0');
    for (std::size_t i = 0; i < Size; ++i)
        data[i] = static_cast<char>((i * 13 + i / 997) & 0xFF);
    return data;
}

// Reads the far side on a thread of its own while the main thread keeps serving the
// port's notices, as a program's event loop would.
class FarSideReader {
public:
    // The thread starts inside the member initializer and writes FData and FDone. Those members
    // are declared before FThread, so they are constructed before the thread can touch them.
    FarSideReader(PseudoTerminal& Pty, std::size_t Count)
        : FThread([this, &Pty, Count] {
              // Waits up to 60 seconds for Count bytes. FDone is set only after FData holds the
              // result.
              FData = Pty.Receive(Count, std::chrono::seconds(60));
              FDone = true;
          })
    {
    }
    // Joins when Wait was never reached, for example when an ASSERT ended the test early. A
    // std::thread destroyed while joinable would terminate the program.
    ~FarSideReader()
    {
        if (FThread.joinable())
            FThread.join();
    }
    std::string Wait()
    {
        // Polls through WaitUntil instead of joining at once, so the main thread keeps serving
        // notices for up to 90 seconds. The join that follows orders the read of FData after the
        // thread's write.
        WaitUntil([this] { return FDone.load(); }, std::chrono::seconds(90));
        FThread.join();
        return FData;
    }

private:
    std::string FData;
    std::atomic<bool> FDone{false};
    std::thread FThread;
};

// The parameter is the SyncThreads setting, so each test runs once with notices on the main thread
// and once on the write thread.
class TransmitOnPty : public testing::TestWithParam<bool> {
protected:
    TransmitOnPty()
    {
        // COM7 is mapped to the pseudo-terminal's slave, so SetPortNum(7) makes Open reach the
        // pty.
        Devices.Link("COM7", Pty.SlavePath());
        Port.SetPortNum(7);
        Port.SetSyncThreads(GetParam());
    }
    // Runs before any member destructor, so the port closes while Pty and Devices still exist.
    ~TransmitOnPty() override { Port.Close(); }

    // Reads the far side while the main thread keeps serving the port's notices.
    std::string ReceiveAll(std::size_t Count)
    {
        std::string got;
        WaitUntil([&] {
            // Each pass asks only for the bytes still missing, with a 5 ms wait, so WaitUntil gets
            // control back often. After 60 seconds it returns whatever has come.
            got += Pty.Receive(Count - got.size(), std::chrono::milliseconds(5));
            return got.size() >= Count;
        }, std::chrono::seconds(60));
        return got;
    }

    ScopedDeviceDirectory Devices;
    PseudoTerminal Pty;
    TVaComm Port{nullptr};
};

// Sends 200 blocks of 1000 bytes each while the reader drains the far side at the same time. The
// test has the output queue hold at most 2048 bytes, so a write can only succeed once earlier
// blocks have left. Each WriteBuf must report all 1000 bytes taken.
TEST_P(TransmitOnPty, BlocksArriveCompleteAndInOrder)
{
    Port.Open();
    const std::string data = Pattern(200000);
    FarSideReader reader(Pty, data.size());
    for (std::size_t sent = 0; sent < data.size(); sent += 1000)
        ASSERT_EQ(Port.WriteBuf(data.data() + sent, 1000), 1000);
    const std::string got = reader.Wait();
    // Compares with == so that a mismatch prints only the two sizes, not 200000 bytes.
    EXPECT_TRUE(got == data) << got.size() << " of " << data.size() << " bytes, or out of order";
}

TEST_P(TransmitOnPty, ManyOneByteWritesArriveInOrder)
{
    Port.Open();
    const std::string data = Pattern(5000);
    FarSideReader reader(Pty, data.size());
    for (char ch : data)
        ASSERT_TRUE(Port.WriteChar(ch));
    const std::string got = reader.Wait();
    EXPECT_TRUE(got == data);
}

// ceTxEmpty is left out of the monitored events, yet the single write must still produce exactly
// one OnTxEmpty, with the port as Sender.
TEST_P(TransmitOnPty, OnTxEmptyFiresOnceWithoutBeingMonitored)
{
    std::atomic<int> empties{0};
    Port.OnTxEmpty = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &Port);
        ++empties;
    };
    Port.SetMonitorEvents({ceRxChar, ceError});
    Port.Open();
    ASSERT_TRUE(Port.WriteText("$PTLM,1*00\r\n"));
    EXPECT_EQ(ReceiveAll(12), "$PTLM,1*00\r\n");
    ASSERT_TRUE(WaitUntil([&] { return empties == 1; }));
    // Running the notices still pending at Close and then finding the count still 1 shows that no
    // second notice was queued.
    Port.Close(); // runs whatever is still handed over
    EXPECT_EQ(empties, 1);
}

// In direct mode WriteBuf and WriteChar put the bytes out themselves, so the queue stays at 0 used
// and 2048 free.
TEST_P(TransmitOnPty, DirectWritesGoOutWithoutAWriteThread)
{
    Port.SetDirectWrite(true);
    Port.Open();
    EXPECT_EQ(Port.WriteBuf("direct", 6), 6);
    EXPECT_TRUE(Port.WriteChar('!'));
    EXPECT_EQ(ReceiveAll(7), "direct!");
    EXPECT_EQ(Port.WriteBufUsed(), 0);
    EXPECT_EQ(Port.WriteBufFree(), 2048);
}

INSTANTIATE_TEST_SUITE_P(SyncThreads, TransmitOnPty, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "OnMainThread" : "OnWriteThread"; });

TEST(Transmit, DoesNothingOnAClosedPort)
{
    TVaComm port(nullptr);
    EXPECT_EQ(port.WriteBuf("x", 1), 0);
    EXPECT_FALSE(port.WriteChar('x'));
    EXPECT_FALSE(port.WriteText("x"));
    EXPECT_EQ(port.WriteBufUsed(), 0);
    EXPECT_EQ(port.WriteBufFree(), 0);
    TVaDispatcher link(nullptr);
    EXPECT_EQ(link.WriteBuf("x", 1), 0);
    EXPECT_FALSE(link.WriteChar('x'));
}

class TransmitOnSimulatedDevice : public testing::Test {
protected:
    // A 200 ms write timeout bounds how long a writer waits for room, or a direct write waits for
    // the line. The timing checks below measure against it.
    TransmitOnSimulatedDevice() { Port.Buffers()->SetWriteTimeout(200); }
    ~TransmitOnSimulatedDevice() override { Port.Close(); }

    // Returns the message of an EVaCommError raised by Write, or "no error". Other exceptions pass
    // through to the test.
    std::string RaisedBy(const std::function<void()>& Write)
    {
        try {
            Write();
        } catch (const EVaCommError& e) {
            return e.Message();
        }
        return "no error";
    }

    // Device is declared before Port because Port takes it at construction.
    std::shared_ptr<SimulatedPort> Device = SimulatedPort::Create();
    SimulatedComm Port{Device};
};

TEST_F(TransmitOnSimulatedDevice, WritesQueuedWhileTheLineIsHeldGoOutInOneWrite)
{
    Port.Open();
    Device->HoldOutput(true);
    // Nothing has been written yet; this waits until the queue reads empty before the chars go in.
    ASSERT_TRUE(WaitUntil([&] { return Port.WriteBufUsed() == 0; }));
    for (char ch : std::string("coalesced"))
        ASSERT_TRUE(Port.WriteChar(ch));
    const int writesBefore = Device->Snapshot().Writes;
    Device->HoldOutput(false);
    ASSERT_TRUE(WaitUntil([&] { return Device->Snapshot().Output == "coalesced"; }));
    // A write may already have started before the release. Allowing two write calls, not nine,
    // shows the nine queued chars went out together.
    EXPECT_LE(Device->Snapshot().Writes - writesBefore, 2) << "one write for the whole queue";
}

// Even an empty text counts as one write call of zero bytes and produces one OnTxEmpty.
TEST_F(TransmitOnSimulatedDevice, AnEmptyTextMakesOneEmptyWriteAndOneTxEmpty)
{
    int empties = 0;
    Port.OnTxEmpty = [&](TObject*) { ++empties; };
    Port.Open();
    EXPECT_TRUE(Port.WriteText(""));
    ASSERT_TRUE(WaitUntil([&] { return empties == 1; }));
    EXPECT_EQ(Device->Snapshot().Writes, 1);
    EXPECT_EQ(Device->Snapshot().Output, "");
}

// Trace: 2040 bytes are queued, and the thread tries once and finds the line held. Eight more
// bytes fill the 2048-byte queue exactly. One more byte then waits the 200 ms timeout, raises
// OutputFull and queues nothing. After release all 2048 bytes arrive in order.
TEST_F(TransmitOnSimulatedDevice, AFullQueueRefusesWhatDoesNotFitAfterTheTimeout)
{
    Port.Open();
    Device->HoldOutput(true);
    const std::string block(2040, 'q');
    ASSERT_EQ(Port.WriteBuf(block.data(), 2040), 2040);
    ASSERT_TRUE(WaitUntil([&] { return Device->Snapshot().Writes >= 1; })); // the thread found the line held
    EXPECT_EQ(Port.WriteBuf("12345678", 8), 8) << "2040 + 8 fit exactly";
    EXPECT_EQ(Port.WriteBufFree(), 0);
    const auto start = Clock::now();
    EXPECT_EQ(RaisedBy([&] { Port.WriteBuf("9", 1); }), CommMessage::OutputFull);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200)) << "it waited for room first";
    EXPECT_EQ(Port.WriteBufUsed(), 2048) << "nothing of the refused block was queued";
    Device->HoldOutput(false);
    ASSERT_TRUE(WaitUntil([&] { return Device->Snapshot().Output.size() == 2048; }));
    EXPECT_EQ(Device->Snapshot().Output, block + "12345678");
}

// 2049 bytes exceed the whole 2048-byte queue, so the block is refused with OutputFull and nothing
// reaches the device.
TEST_F(TransmitOnSimulatedDevice, ABlockLongerThanTheQueueNeverFits)
{
    Port.Open();
    const std::string block(2049, 'x');
    EXPECT_EQ(RaisedBy([&] { Port.WriteBuf(block.data(), 2049); }), CommMessage::OutputFull);
    EXPECT_EQ(Device->Snapshot().Output, "");
}

// With a 20 second timeout the 2049th byte waits. The release thread lets the line drain after 50
// ms, making room, so WriteBuf returns 1 long before the timeout.
TEST_F(TransmitOnSimulatedDevice, AWriterWaitingForRoomGetsItAsTheLineDrains)
{
    Port.Buffers()->SetWriteTimeout(20000);
    Port.Open();
    Device->HoldOutput(true);
    const std::string block(2048, 'a');
    ASSERT_EQ(Port.WriteBuf(block.data(), 2048), 2048);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Device->HoldOutput(false);
    });
    EXPECT_EQ(Port.WriteBuf("b", 1), 1);
    release.join();
    ASSERT_TRUE(WaitUntil([&] { return Device->Snapshot().Output.size() == 2049; }));
}

TEST_F(TransmitOnSimulatedDevice, PurgesThatTakeTheOutputEmptyTheQueue)
{
    Port.Open();
    Device->HoldOutput(true);
    ASSERT_EQ(Port.WriteBuf("first", 5), 5);
    // A read purge leaves the 5 queued bytes, and a write purge drops them.
    Port.PurgeRead();
    EXPECT_EQ(Port.WriteBufUsed(), 5) << "a read purge leaves the output queue";
    Port.PurgeWrite();
    EXPECT_EQ(Port.WriteBufUsed(), 0);
    ASSERT_EQ(Port.WriteBuf("second", 6), 6);
    Port.PurgeReadWrite(); // its own acknowledgement, not the last one's
    EXPECT_EQ(Port.WriteBufUsed(), 0);
    // Two more write purges on an empty queue still reach the device. Five calls give five
    // recorded entries, and the read-write purge's entry differs from both single ones.
    Port.PurgeWrite();
    Port.PurgeWrite();
    EXPECT_EQ(Device->Snapshot().Purges, (std::vector<std::uint32_t>{10, 5, 15, 5, 5}));
    Device->HoldOutput(false);
    // Nothing of "first" or "second" comes out after the release; the output is exactly "third".
    ASSERT_TRUE(Port.WriteText("third"));
    ASSERT_TRUE(WaitUntil([&] { return Device->Snapshot().Output == "third"; }));
}

// Close does not wait for a held line to drain. The queued bytes never reach the device, and the
// reopened port starts with an empty queue.
TEST_F(TransmitOnSimulatedDevice, ClosingWhileTheLineIsHeldDiscardsTheQueue)
{
    Port.Open();
    Device->HoldOutput(true);
    ASSERT_EQ(Port.WriteBuf("never sent", 10), 10);
    Port.Close();
    EXPECT_FALSE(Port.Active());
    EXPECT_EQ(Device->Snapshot().Output, "");
    Device->HoldOutput(false);
    Port.Open();
    EXPECT_EQ(Port.WriteBufUsed(), 0);
}

// Without a write thread, EV_TXEMPTY stays in the event mask. A held line makes WriteBuf return 0
// after the 200 ms timeout, and WriteChar return false, rather than raise. A device-refused write
// raises with the errno number and its text.
TEST_F(TransmitOnSimulatedDevice, ADirectWriteWaitsAtMostTheWriteTimeout)
{
    Port.SetDirectWrite(true);
    Port.Open();
    EXPECT_FALSE(Port.HasWriteThread());
    EXPECT_TRUE(Port.EventMask() & EV_TXEMPTY);
    Device->HoldOutput(true);
    const auto start = Clock::now();
    EXPECT_EQ(Port.WriteBuf("held", 4), 0);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_FALSE(Port.WriteChar('x'));
    Device->Refuse(SimulatedPort::Operation::Write, EIO);
    EXPECT_EQ(RaisedBy([&] { Port.WriteBuf("x", 1); }), "Write error (5), Input/output error");
}

TEST_F(TransmitOnSimulatedDevice, AFailingWriteReachesOnErrorOnceAndTheThreadGoesOnCalmly)
{
    std::vector<std::uint32_t> errors;
    std::vector<int> clientEvents;
    // OnError must get CE_IOE exactly once, and the client must see exactly one EV_ERR, although
    // the write keeps failing.
    Port.OnError = [&](TObject*, std::uint32_t Errors) { errors.push_back(Errors); };
    RecordingClient client;
    Port.InsertClient(&client.Link);
    Port.Open();
    Device->Refuse(SimulatedPort::Operation::Write, EIO);
    ASSERT_TRUE(Port.WriteText("kept"));
    ASSERT_TRUE(WaitUntil([&] { return !errors.empty(); }));
    // A lasting failure: the thread tries again after pauses, not in a tight loop,
    // and does not report the same failure again and again.
    const int writesBefore = Device->Snapshot().Writes;
    const auto start = Clock::now();
    // The predicate is never true, so this waits the full second while notices are served.
    WaitUntil([] { return false; }, std::chrono::seconds(1));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // Allows at most one retry per 100 ms, plus two. For example, 1000 ms elapsed allows at most
    // 12 write calls.
    EXPECT_LE(Device->Snapshot().Writes - writesBefore, elapsed / 100 + 2);
    EXPECT_EQ(errors, std::vector<std::uint32_t>{CE_IOE});
    EXPECT_EQ(client.Events(), std::vector<int>{static_cast<int>(EV_ERR)});
    Device->ClearRefusals();
    // After the refusals are cleared, the queued "kept" goes out without being written again.
    ASSERT_TRUE(WaitUntil([&] { return Device->Snapshot().Output == "kept"; })) << "the queued bytes were kept";
}

// Both OnTxEmpty notices throw, and the recorder gets two entries. The thread still sends "two"
// after the first throw, so the output is "onetwo".
TEST_F(TransmitOnSimulatedDevice, AFailingTxEmptyHandlerDoesNotEndTheThread)
{
    ExceptionRecorder recorder;
    Port.OnTxEmpty = [](TObject*) { throw Exception("OnTxEmpty failed"); };
    Port.Open();
    ASSERT_TRUE(Port.WriteText("one"));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Entries().size() == 1; }));
    ASSERT_TRUE(Port.WriteText("two"));
    ASSERT_TRUE(WaitUntil([&] { return Device->Snapshot().Output == "onetwo"; }));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Entries().size() == 2; }));
    EXPECT_EQ(recorder.Messages()[0], "OnTxEmpty failed");
}

TEST_F(TransmitOnSimulatedDevice, AWriterOnTheMainThreadServesTheThreadsNotices)
{
    // The write thread hands its empty notice to the main thread and waits; a main
    // thread that keeps writing must let it, or the queue would never drain.
    Port.Buffers()->SetWriteTimeout(20000);
    int empties = 0;
    Port.OnTxEmpty = [&](TObject*) { ++empties; };
    Port.Open();
    const std::string chunk(100, 'w');
    // 10000 bytes in 100-byte writes pass through a 2048-byte queue. Later writes must wait for
    // room, which comes only while the main thread also runs the thread's notices.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(Port.WriteBuf(chunk.data(), 100), 100);
    ASSERT_TRUE(WaitUntil([&] { return Device->Snapshot().Output.size() == 10000; }));
    // Closed here: a notice still on its way must not reach the handler after
    // `empties` has gone.
    Port.Close();
    EXPECT_GE(empties, 1);
}

// Writes made through a client link reach the device in call order, even with the link set
// inactive.
TEST(TransmitLinks, WriteThroughTheirPort)
{
    auto device = SimulatedPort::Create();
    SimulatedComm port(device);
    RecordingClient client;
    client.Link.SetActive(false); // inactive links still write
    port.InsertClient(&client.Link);
    port.Open();
    EXPECT_EQ(client.Link.WriteBuf("ab", 2), 2);
    EXPECT_TRUE(client.Link.WriteText("cd"));
    EXPECT_TRUE(client.Link.WriteChar('e'));
    ASSERT_TRUE(WaitUntil([&] { return device->Snapshot().Output == "abcde"; }));
    port.Close();
}

} // namespace
