// What a port tells its display besides UpdateDisplay: opening and closing, the
// events it handles with the bytes it counted, and the line errors it found; all of
// it without taking anything from the port's own handlers.
#include "comm/VaComm.h"
#include "platform/core/Exceptions.h"
#include "platform/serial/SerialConstants.h"

#include "CommTestSupport.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace testing_support;
using serial::SimulatedPort;

namespace {

// Puts each notice from the port into the shared EventLog, tagged with the port's byte counts at
// that moment, so a test can check both the order of notices and handler calls and how much had
// been read or written by then. UpdateDisplay is overridden with nothing because the Display test
// shows that a display left without it raises "Abstract Error".
class NoticeDisplay : public TVaDisplay {
public:
    explicit NoticeDisplay(EventLog& Log) : TVaDisplay(nullptr), FLog(Log) {}

    void UpdateDisplay(TComponent*) override {}
    void PortOpened(TComponent* AOwner) override { FLog.Add(Describe(AOwner, "opened")); }
    void PortClosed(TComponent* AOwner) override { FLog.Add(Describe(AOwner, "closed")); }
    void PortEvents(TComponent* AOwner, int EventMask) override
    {
        // FailEvents lets a test make the events notice throw, to check that the exception goes to
        // the central handler and the port's own handlers still run.
        if (FailEvents)
            throw Exception("display failed");
        FLog.Add(Describe(AOwner, "events " + std::to_string(EventMask)));
    }
    void PortLineErrors(TComponent* AOwner, std::uint32_t Errors) override
    {
        FLog.Add(Describe(AOwner, "errors " + std::to_string(Errors)));
    }

    bool FailEvents = false;

private:
    // The port's counts at each notice show what it had read and written by then.
    static std::string Describe(TComponent* AOwner, const std::string& Notice)
    {
        // The notices pass the port itself as owner; a reference dynamic_cast throws std::bad_cast
        // if the owner is not a TVaCustomComm.
        const auto& port = dynamic_cast<TVaCustomComm&>(*AOwner);
        return Notice + " in " + std::to_string(port.BytesReceived()) + " out " + std::to_string(port.BytesSent());
    }

    EventLog& FLog;
};

class DisplayNotices : public testing::TestWithParam<bool> {
protected:
    DisplayNotices()
    {
        Port.SetSyncThreads(GetParam());
        // Among these, the data arrival, ceError, ceCts and ceTxEmpty are the events the tests
        // trigger and expect as notices.
        Port.SetMonitorEvents({ceBreak, ceCts, ceDsr, ceError, ceRing, ceRlsd, ceRxChar, ceTxEmpty});
        Port.SetDisplay(&Display);
        Port.InsertClient(&Client.Link);
        // OnCts is the last entry each test waits for, so once it appears the whole pass, display
        // notices included, is in the log.
        Port.OnCts = [this](TObject*) { Log.Add("OnCts"); };
        Port.OnError = [this](TObject*, std::uint32_t Errors) { Log.Add("OnError " + std::to_string(Errors)); };
    }
    ~DisplayNotices() override { Port.Close(); }

    EventLog Log;
    NoticeDisplay Display{Log};
    RecordingClient Client;
    std::shared_ptr<SimulatedPort> Device = SimulatedPort::Create();
    SimulatedComm Port{Device};
};

TEST_P(DisplayNotices, ComeAfterTheDataIsReadAndBeforeTheHandlersWhichStillGetEverything)
{
    Port.Open();
    Device->Receive("$GPGGA");
    // "$GPGGA" is 6 bytes, so the first events notice already counts them in: the display hears of
    // an arrival only after it is read.
    ASSERT_TRUE(WaitUntil([&] { return Log.Has("events 1 in 6 out 0"); }));
    EXPECT_EQ(Client.Data(), "$GPGGA");
    Device->RaiseLineErrors(CE_FRAME | CE_RXPARITY);
    Device->SignalEvents(EV_ERR | EV_CTS);
    ASSERT_TRUE(WaitUntil([&] { return Log.Has("OnCts"); }));
    const std::string mask = std::to_string(EV_ERR | EV_CTS);
    const std::string errors = std::to_string(CE_FRAME | CE_RXPARITY);
    // The errors notice comes before OnError, and the events notice comes before OnCts, in one
    // pass; the line errors go out before that pass's event mask.
    EXPECT_EQ(Log.Entries(), (std::vector<std::string>{"opened in 0 out 0", "events 1 in 6 out 0", "errors " + errors + " in 6 out 0",
                                                       "OnError " + errors, "events " + mask + " in 6 out 0", "OnCts"}));
    // Clients see only the signalled mask; the earlier arrival reached them as data, not as an
    // event.
    EXPECT_EQ(Client.Events(), std::vector<int>{static_cast<int>(EV_ERR | EV_CTS)});
}

TEST_P(DisplayNotices, TheWriteThreadsReportShowsTheBytesSentAndClosingIsTold)
{
    Port.Open();
    ASSERT_TRUE(Port.WriteText("$PXYZ\r\n"));
    // "$PXYZ\r\n" is 7 bytes; the EV_TXEMPTY notice shows out 7, so the count is raised before the
    // write thread reports.
    ASSERT_TRUE(WaitUntil([&] { return Log.Has("events " + std::to_string(EV_TXEMPTY) + " in 0 out 7"); }));
    EXPECT_EQ(Device->Snapshot().Output, "$PXYZ\r\n");
    Port.Close();
    // Closing is the last notice and it still shows the counts.
    EXPECT_EQ(Log.Entries().back(), "closed in 0 out 7");
}

TEST_P(DisplayNotices, AFailingDisplayGoesToTheCentralHandlerAndTheHandlersStillRun)
{
    ExceptionRecorder recorder;
    Display.FailEvents = true;
    Port.Open();
    Device->SignalEvents(EV_CTS);
    ASSERT_TRUE(WaitUntil([&] { return Log.Has("OnCts"); }));
    EXPECT_EQ(recorder.Messages(), std::vector<std::string>{"display failed"});
    // Here the exception's sender is the port, while an exception from a handler in the Events
    // test has a different sender.
    EXPECT_EQ(recorder.Entries()[0].Sender, &Port);
}

// The parameter is SyncThreads: true runs the handling on the main thread.
INSTANTIATE_TEST_SUITE_P(SyncThreads, DisplayNotices, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "OnMainThread" : "OnEventThread"; });

TEST(ByteCounts, AreWhatThePortReadAndWroteOnAPseudoTerminal)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM7", pty.SlavePath());
    TVaComm port(nullptr);
    port.SetPortNum(7);
    RecordingClient client;
    port.InsertClient(&client.Link);
    port.Open();
    pty.Send("$GPRMC,1*00\r\n");
    // "$GPRMC,1*00\r\n" is 13 bytes, which is both the client's total and the expected
    // BytesReceived.
    ASSERT_TRUE(WaitUntil([&] { return client.Size() == 13; }));
    ASSERT_TRUE(port.WriteText("hello"));
    EXPECT_EQ(pty.Receive(5), "hello");
    // The pseudo-terminal can hold "hello" before the port adds to its count, so the test waits
    // for the count.
    ASSERT_TRUE(WaitUntil([&] { return port.BytesSent() == 5; }));
    EXPECT_EQ(port.BytesReceived(), 13u);
    port.Close();
    EXPECT_EQ(port.BytesReceived(), 13u) << "kept over closing";
}

} // namespace
