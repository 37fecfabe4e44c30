// Event handling on the simulated device: the order of the handling step, line
// errors, guarded handlers, the status display and the client list.
#include "comm/VaComm.h"
#include "platform/core/Exceptions.h"
#include "platform/serial/SerialConstants.h"

#include "CommTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace testing_support;
using serial::SimulatedPort;

namespace {

// Runs each test once with handling on the main thread and once on the event thread, with every
// event that has a handler monitored.
class Events : public testing::TestWithParam<bool> {
protected:
    Events()
    {
        Port.SetSyncThreads(GetParam());
        Port.SetMonitorEvents({ceBreak, ceCts, ceDsr, ceError, ceRing, ceRlsd, ceRxChar, ceRxFlag, cePErr, ceRx80Full,
                               ceEvent1, ceEvent2, ceTxEmpty});
        Port.SetDirectWrite(true); // the device reports EV_TXEMPTY itself
    }
    ~Events() override { Port.Close(); }

    // Keeps what OnError reports, for any thread to add to.
    void RecordErrors()
    {
        // OnError may run on the event thread while the test thread reads, so both sides take
        // FErrorsMutex.
        Port.OnError = [this](TObject*, std::uint32_t Errors) {
            std::lock_guard lock(FErrorsMutex);
            FErrors.push_back(Errors);
        };
    }
    // Returns a copy taken under the lock, so the caller compares it without racing further
    // reports.
    std::vector<std::uint32_t> Errors() const
    {
        std::lock_guard lock(FErrorsMutex);
        return FErrors;
    }

    void LogAllEvents()
    {
        // Builds one handler per event, each adding its own name. Name points to a string literal,
        // so the captured pointer stays valid.
        auto log = [this](const char* Name) { return [this, Name](TObject*) { Log.Add(Name); }; };
        Port.OnRxFlag = log("RxFlag");
        Port.OnCts = log("Cts");
        Port.OnDsr = log("Dsr");
        Port.OnRing = log("Ring");
        Port.OnRlsd = log("Rlsd");
        Port.OnTxEmpty = log("TxEmpty");
        Port.OnBreak = log("Break");
        Port.OnPErr = log("PErr");
        Port.OnRx80Full = log("Rx80Full");
        Port.OnEvent1 = log("Event1");
        Port.OnEvent2 = log("Event2");
        Port.OnError = [this](TObject*, std::uint32_t Errors) { Log.Add("Error " + std::to_string(Errors)); };
    }

    std::shared_ptr<SimulatedPort> Device = SimulatedPort::Create();
    SimulatedComm Port{Device};
    EventLog Log;

private:
    mutable std::mutex FErrorsMutex;
    std::vector<std::uint32_t> FErrors;
};

// Checks the order of one handling pass. The data is read and delivered first, then OnError gets
// the line errors, then clients get the signalled mask whole, and then the per-event handlers run
// in a fixed order. That makes 3 + 11 = 14 entries, which is the count the wait is for.
TEST_P(Events, DataComesFirstThenTheEventsInTheirOrder)
{
    LogAllEvents();
    RecordingClient client;
    client.OnData = [&](PVaData Data, int Count) { Log.Add("data " + std::string(Data, static_cast<std::size_t>(Count))); };
    client.OnEvents = [&](int Mask) { Log.Add("clients " + std::to_string(Mask)); };
    Port.InsertClient(&client.Link);
    Port.Open();
    Device->RaiseLineErrors(CE_FRAME);
    Device->Receive("$GP");
    Device->SignalEvents(0x1FFF & ~EV_RXCHAR);
    ASSERT_TRUE(WaitUntil([&] { return Log.Size() >= 14; }));
    const std::uint32_t others = 0x1FFF & ~EV_RXCHAR;
    EXPECT_EQ(Log.Entries(),
              (std::vector<std::string>{"data $GP", "Error " + std::to_string(CE_FRAME), "clients " + std::to_string(others),
                                        "RxFlag", "Cts", "Dsr", "Ring", "Rlsd", "TxEmpty", "Break", "PErr", "Rx80Full",
                                        "Event1", "Event2"}));
}

// OnCts throws and OnRing would fail the test, so the rest of that pass must be skipped after the
// exception. The recorder gets exactly one entry, and a later EV_DSR is still handled, which shows
// the event thread survives.
TEST_P(Events, AnExceptionInAHandlerGoesToTheCentralHandlerAndTheNextEventIsHandled)
{
    ExceptionRecorder recorder;
    std::atomic<int> dsr{0};
    Port.OnCts = [](TObject*) { throw Exception("OnCts failed"); };
    Port.OnRing = [](TObject*) { FAIL() << "skipped after the failure"; };
    Port.OnDsr = [&](TObject*) { ++dsr; };
    Port.Open();
    Device->SignalEvents(EV_CTS | EV_RING);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Entries().size() == 1; }));
    Device->SignalEvents(EV_DSR);
    ASSERT_TRUE(WaitUntil([&] { return dsr == 1; }));
    const auto entries = recorder.Entries();
    EXPECT_EQ(entries[0].Message, "OnCts failed");
    // This differs from a failing display, whose exception names the port as sender.
    EXPECT_NE(entries[0].Sender, &Port) << "the event thread is the sender";
}

// Gathering holds back received data only: another event ends the wait and brings
// what was gathered with it.
TEST_P(Events, WhileGatheringAnotherEventComesAtOnceAfterTheDataBeforeIt)
{
    LogAllEvents();
    RecordingClient client;
    client.OnData = [&](PVaData Data, int Count) { Log.Add("data " + std::string(Data, static_cast<std::size_t>(Count))); };
    Port.InsertClient(&client.Link);
    Port.SetGatherInterval(60000);
    Port.Open();
    // The first arrival after a quiet spell goes at once; "GGA" is then held for the 60 s
    // interval.
    Device->Receive("$GP");
    ASSERT_TRUE(WaitUntil([&] { return Log.Has("data $GP"); })) << "held back after a quiet spell";
    Device->Receive("GGA");
    Device->SignalEvents(EV_CTS);
    // EV_CTS ends the wait, so Cts appears long before the interval ends, after the held "GGA".
    ASSERT_TRUE(WaitUntil([&] { return Log.Has("Cts"); })) << "the event waited for the interval";
    EXPECT_EQ(Log.Entries(), (std::vector<std::string>{"data $GP", "data GGA", "Cts"}));
}

TEST_P(Events, LineErrorsReachOnErrorWithTheDevicesBits)
{
    RecordErrors();
    Port.Open();
    Device->RaiseLineErrors(CE_RXPARITY | CE_OVERRUN);
    Device->SignalEvents(EV_ERR);
    ASSERT_TRUE(WaitUntil([&] { return !Errors().empty(); }));
    // OnError gets the device's error bits exactly as raised, with no change.
    EXPECT_EQ(Errors(), (std::vector<std::uint32_t>{CE_RXPARITY | CE_OVERRUN}));
}

// The errors are raised before the data. Reading "x" must not clear them before EV_ERR is handled,
// so OnError still sees CE_FRAME.
TEST_P(Events, LineErrorsThatArriveWithDataAreNotLostToTheDataRead)
{
    RecordErrors();
    RecordingClient client;
    Port.InsertClient(&client.Link);
    Port.Open();
    Device->RaiseLineErrors(CE_FRAME);
    Device->Receive("x");
    Device->SignalEvents(EV_ERR);
    ASSERT_TRUE(WaitUntil([&] { return !Errors().empty(); }));
    EXPECT_EQ(client.Data(), "x");
    EXPECT_EQ(Errors(), std::vector<std::uint32_t>{CE_FRAME});
}

TEST_P(Events, LineErrorsKeptAtCloseAreNotReportedAfterTheNextOpen)
{
    RecordErrors();
    Port.Open();
    // A status read finds the error and keeps it for OnError; the port closes first.
    Device->RaiseLineErrors(CE_FRAME);
    // ReadBufUsed queries the device status, and this is what finds CE_FRAME here.
    Port.ReadBufUsed();
    Port.Close();
    Port.Open();
    Device->RaiseLineErrors(CE_OVERRUN);
    Device->SignalEvents(EV_ERR);
    ASSERT_TRUE(WaitUntil([&] { return !Errors().empty(); }));
    // Only CE_OVERRUN arrives, so errors kept at Close are dropped, not carried into the next
    // opening.
    EXPECT_EQ(Errors(), std::vector<std::uint32_t>{CE_OVERRUN});
}

INSTANTIATE_TEST_SUITE_P(SyncThreads, Events, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "OnMainThread" : "OnEventThread"; });

// A display that counts its refreshes.
class CountingDisplay : public TVaDisplay {
public:
    using TVaDisplay::TVaDisplay;
    void UpdateDisplay(TComponent* AOwner) override
    {
        // Keeps the owner of each refresh, so a test can tell how many refreshes came and from
        // which port.
        Owners.push_back(AOwner);
    }
    std::vector<TComponent*> Owners;
};

// The display is refreshed before the event handlers run, so OnCts sees one refresh. Deleting the
// display clears the port's pointer, and a later event is still handled without it; at that point
// OnCts records "gone".
TEST(Display, IsRefreshedFirstAndForgottenWhenFreed)
{
    auto device = SimulatedPort::Create();
    SimulatedComm port(device);
    auto* display = new CountingDisplay(nullptr);
    port.SetDisplay(display);
    std::vector<std::string> order;
    port.OnCts = [&](TObject*) { order.push_back(display ? std::to_string(display->Owners.size()) : "gone"); };
    port.SetMonitorEvents({ceCts});
    port.Open();
    device->SignalEvents(EV_CTS);
    ASSERT_TRUE(WaitUntil([&] { return order.size() == 1; }));
    EXPECT_EQ(order[0], "1") << "the display before the events";
    EXPECT_EQ(display->Owners[0], &port);
    delete display;
    display = nullptr;
    EXPECT_EQ(port.Display(), nullptr);
    device->SignalEvents(EV_CTS);
    ASSERT_TRUE(WaitUntil([&] { return order.size() == 2; }));
    port.Close();
}

// A plain TVaDisplay's UpdateDisplay raises "Abstract Error". The port hands that to the central
// handler instead of letting it escape the event thread.
TEST(Display, ThatDoesNotOverrideUpdateDisplayRaisesTheAbstractError)
{
    ExceptionRecorder recorder;
    auto device = SimulatedPort::Create();
    SimulatedComm port(device);
    TVaDisplay display(nullptr);
    port.SetDisplay(&display);
    port.Open();
    device->SignalEvents(EV_RXCHAR);
    ASSERT_TRUE(WaitUntil([&] { return !recorder.Entries().empty(); }));
    EXPECT_EQ(recorder.Messages()[0], "Abstract Error");
    port.Close();
}

// An inactive link stays in the list but gets no data. Removing a link that was never inserted
// does nothing. A link destroyed while attached removes itself, so the next delivery skips it.
// Removal clears the link's Comm.
TEST(Clients, ALinkMayBeInactiveRemovedOrDestroyed)
{
    auto device = SimulatedPort::Create();
    SimulatedComm port(device);
    RecordingClient active, inactive, stranger;
    inactive.Link.SetActive(false);
    port.InsertClient(&active.Link);
    port.InsertClient(&inactive.Link);
    port.RemoveClient(&stranger.Link); // not in the list: nothing happens
    EXPECT_EQ(active.Link.Comm(), &port);
    port.Open();
    device->Receive("abc");
    ASSERT_TRUE(WaitUntil([&] { return active.Data() == "abc"; }));
    EXPECT_EQ(inactive.Data(), "");
    {
        RecordingClient shortLived;
        port.InsertClient(&shortLived.Link);
    } // its link detaches itself
    device->Receive("d");
    ASSERT_TRUE(WaitUntil([&] { return active.Data() == "abcd"; }));
    port.RemoveClient(&active.Link);
    EXPECT_EQ(active.Link.Comm(), nullptr);
    port.Close();
}

// Destroying an open port detaches every link. After that, calls on a link do nothing.
TEST(Clients, ADestroyedPortDetachesEveryLink)
{
    RecordingClient a, b;
    {
        SimulatedComm port(SimulatedPort::Create());
        port.InsertClient(&a.Link);
        port.InsertClient(&b.Link);
        port.Open();
    }
    EXPECT_EQ(a.Link.Comm(), nullptr);
    EXPECT_EQ(b.Link.Comm(), nullptr);
    a.Link.PurgeReadWrite(); // not attached: nothing happens
    a.Link.SetDTRState(true);
}

// The first client removes both links during delivery. The pass then stops without touching the
// second client, which gets nothing, and OnRxBuf still runs once.
TEST(Clients, AClientThatDetachesDuringDeliveryEndsThePassSafely)
{
    auto device = SimulatedPort::Create();
    SimulatedComm port(device);
    RecordingClient first, second;
    first.OnData = [&](PVaData, int) {
        port.RemoveClient(&first.Link);
        port.RemoveClient(&second.Link);
    };
    port.InsertClient(&first.Link);
    port.InsertClient(&second.Link);
    int rxBuf = 0;
    port.OnRxBuf = [&](TObject*, PVaData, int) { ++rxBuf; };
    port.Open();
    device->Receive("x");
    ASSERT_TRUE(WaitUntil([&] { return rxBuf == 1; }));
    EXPECT_EQ(first.Data(), "x");
    EXPECT_EQ(second.Data(), "");
    port.Close();
}

// ReadText takes everything before the extra EV_RXCHAR, so that event finds nothing to read and
// OnRxChar is not called again.
TEST(Clients, AnEventAfterTheDataWasReadFindsNothingToRead)
{
    auto device = SimulatedPort::Create();
    SimulatedComm port(device);
    int rxChars = 0;
    port.OnRxChar = [&](TObject*, int) { ++rxChars; };
    port.Open();
    device->Receive("zz");
    ASSERT_TRUE(WaitUntil([&] { return rxChars == 1; }));
    EXPECT_EQ(port.ReadText(), "zz");
    device->SignalEvents(EV_RXCHAR);
    ASSERT_TRUE(WaitUntil([&] { return device->Snapshot().EventWaits == 2; }));
    port.Close(); // runs the handling still queued
    EXPECT_EQ(rxChars, 1);
}

} // namespace
