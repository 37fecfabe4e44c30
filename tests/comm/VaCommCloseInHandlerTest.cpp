// Close from inside a handler that the port runs for one of its threads: that thread
// waits for the handler, so Close is refused, and the port goes on as if it had not
// been called.
#include "comm/VaComm.h"

#include "CommTestSupport.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

const std::vector<std::string> refused = {"Cannot call WaitFor on own thread"};

class CloseFromAHandler : public testing::TestWithParam<bool> {
protected:
    CloseFromAHandler()
    {
        Devices.Link("COM7", Pty.SlavePath());
        Port.SetPortNum(7);
        Port.SetSyncThreads(GetParam());
    }
    ~CloseFromAHandler() override { Port.Close(); }

    // Whether the refusal has reached the central handler, waiting for it.
    bool Refused() const
    {
        return WaitUntil([&] { return !Exceptions.Messages().empty(); }) && Exceptions.Messages() == refused;
    }

    // First: a dead-lock in the destructor's Close fails the test too.
    HangWatchdog Watchdog{"Close from inside a handler"};
    ScopedDeviceDirectory Devices;
    PseudoTerminal Pty;
    ExceptionRecorder Exceptions;
    TVaComm Port{nullptr};
};

TEST_P(CloseFromAHandler, OnRxCharIsRefusedAndThePortGoesOnReceiving)
{
    std::mutex mutex;
    std::string read;
    const auto readSoFar = [&] {
        std::lock_guard lock(mutex);
        return read;
    };
    Port.OnRxChar = [&](TObject*, int) {
        const std::string taken = Port.ReadText();
        {
            std::lock_guard lock(mutex);
            read += taken;
        }
        if (taken == "$PTLM,BYE*00\r\n")
            Port.Close();
    };
    Port.Open();
    Pty.Send("$PTLM,BYE*00\r\n");
    ASSERT_TRUE(Refused());
    EXPECT_TRUE(Port.Active());
    Pty.Send("$GPZDA,201530.00,04,07,2002,00,00*60\r\n");
    EXPECT_TRUE(WaitUntil([&] { return readSoFar() == "$PTLM,BYE*00\r\n$GPZDA,201530.00,04,07,2002,00,00*60\r\n"; }));
}

// The write thread's notice runs while the event thread holds received data back: the
// data are not lost with the refused Close.
TEST_P(CloseFromAHandler, OnTxEmptyWhileDataAreGatheredIsRefusedAndTheDataStillCome)
{
    RecordingClient client;
    Port.InsertClient(&client.Link);
    Port.OnTxEmpty = [&](TObject*) { Port.Close(); };
    Port.SetGatherInterval(60000);
    Port.Open();
    Pty.Send("quiet ");
    ASSERT_TRUE(WaitUntil([&] { return client.Data() == "quiet "; }));
    Pty.Send("held");
    ASSERT_TRUE(Port.WriteText("$PTLM,BYE*00\r\n"));
    ASSERT_TRUE(Refused());
    EXPECT_TRUE(Port.Active());
    EXPECT_EQ(Pty.Receive(14), "$PTLM,BYE*00\r\n");
    Port.SetGatherInterval(0);
    EXPECT_TRUE(WaitUntil([&] { return client.Data() == "quiet held"; }));
}

TEST_P(CloseFromAHandler, OnDeviceGoneIsRefusedAndCloseWorksAfterwards)
{
    Port.OnDeviceGone = [&](TObject*) { Port.Close(); };
    Port.Open();
    Pty.HangUp();
    ASSERT_TRUE(Refused());
    EXPECT_TRUE(Port.Active());
    Port.Close();
    EXPECT_FALSE(Port.Active());
}

INSTANTIATE_TEST_SUITE_P(SyncThreads, CloseFromAHandler, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "OnMainThread" : "OnThePortsThreads"; });

} // namespace
