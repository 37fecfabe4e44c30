/*
 * Tests the lifecycle of a TVaComm port: opening, refusals, closing, destruction, handlers and
 * threads against a pseudo-terminal, and device-name pattern expansion and the engine's setup
 * steps against a simulated device. PortOnPty links the name COM7 in a scoped device directory to
 * a fresh pseudo-terminal, so Open must resolve the name through that link. PortOnSimulatedDevice
 * gives the port a shared SimulatedPort. Its Snapshot shows what the engine set, and Refuse makes
 * one chosen operation fail with an errno. OpenError turns an Open into a string, so most tests
 * compare exact message text.
 */
#include "comm/VaComm.h"
#include "comm/VaCommMessages.h"
#include "platform/core/SystemError.h"
#include "platform/serial/SerialConstants.h"

#include "CommTestSupport.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <sys/stat.h>

using namespace testing_support;
using Clock = std::chrono::steady_clock;

namespace {

// Runs Open and reports the outcome as text: the EVaCommError message, or "opened" on success. Any
// other exception type passes through to the test.
std::string OpenError(TVaComm& Port)
{
    try {
        Port.Open();
    } catch (const EVaCommError& e) {
        return e.Message();
    }
    return "opened";
}

// A port on COM7, with COM7 linked to a fresh pseudo-terminal.
class PortOnPty : public testing::Test {
protected:
    // Members are built in declaration order, so Devices and Pty exist before the link is made
    // here. Port is destroyed first, so it closes before its pseudo-terminal and link go away.
    PortOnPty()
    {
        Devices.Link("COM7", Pty.SlavePath());
        Port.SetPortNum(7);
    }

    ScopedDeviceDirectory Devices;
    PseudoTerminal Pty;
    TVaComm Port{nullptr};
};

TEST_F(PortOnPty, OpensThroughTheDeviceNamespace)
{
    Port.Open();
    EXPECT_TRUE(Port.Active());
    // The handle's path is the pseudo-terminal's slave path, so the name COM7 was followed through
    // the link rather than opened literally.
    EXPECT_EQ(Port.Handle()->Path(), Pty.SlavePath());
}

TEST_F(PortOnPty, ASecondPortOnTheSameDeviceIsRefusedAsBusy)
{
    Port.Open();
    TVaComm second(nullptr);
    second.SetPortNum(7);
    // The second open on the same device is refused with errno 16 and its text, and the refusal
    // must leave the first port open.
    EXPECT_EQ(OpenError(second), "Can't open specified device COM7 (Error 16, Device or resource busy)");
    EXPECT_FALSE(second.Active());
    EXPECT_TRUE(Port.Active());
}

TEST_F(PortOnPty, ANameWithoutADeviceIsNotFound)
{
    Port.SetPortNum(8);
    // Port 8 expands COM%d to COM8, which has no link in the directory.
    EXPECT_EQ(OpenError(Port), "Specified device not found (COM8).");
    EXPECT_FALSE(Port.Active());
}

// A link another user planted there would be opened as the user's own device.
TEST_F(PortOnPty, ANameFromALinksDirectoryOthersMayWriteIsRefusedWithTheDirectoryAndItsMode)
{
    // Making the directory writable by every user is enough for the refusal. The link itself is
    // untouched.
    ASSERT_EQ(chmod(Devices.Path().c_str(), 0777), 0);
    EXPECT_EQ(OpenError(Port), "Can't open specified device COM7: the links directory " + Devices.Path().string() +
                                   " (mode 0777) may be written by every user, so no name is taken from it");
    // The refusal also sets the last error to EPERM, not only the message.
    EXPECT_EQ(GetLastError(), EPERM);
    EXPECT_FALSE(Port.Active());
}

TEST_F(PortOnPty, APercentSignInThePathIsKeptLiterally)
{
    Port.SetDeviceName("/no/such/dir/%s%x%%%d");
    // Only %d takes the port number and %% becomes one percent sign. The built path is then placed
    // in the message without being read as a format again, so %s and %x stay as written.
    EXPECT_EQ(OpenError(Port), "Specified device not found (/no/such/dir/%s%x%7).");
}

TEST_F(PortOnPty, OpeningAnOpenPortRaisesAndLeavesItOpen)
{
    Port.Open();
    serial::Device* device = Port.Handle();
    // A second Open on an open port raises the PortOpen message and must not replace the device
    // handle.
    EXPECT_EQ(OpenError(Port), CommMessage::PortOpen);
    EXPECT_TRUE(Port.Active());
    EXPECT_EQ(Port.Handle(), device);
}

TEST_F(PortOnPty, CloseOnAClosedPortDoesNothing)
{
    int closes = 0;
    Port.OnClose = [&](TObject*) { ++closes; };
    const auto start = Clock::now();
    Port.Close();
    // Close takes at least 300 ms on an open port. On a closed port it must return well within
    // that and fire no OnClose.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(300)) << "a closed port skips the pause";
    EXPECT_EQ(closes, 0);
}

TEST_F(PortOnPty, CloseReleasesTheDeviceAfterItsPause)
{
    int closes = 0;
    Port.OnClose = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &Port);
        ++closes;
    };
    Port.Open();
    const auto start = Clock::now();
    Port.Close();
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_FALSE(Port.Active());
    EXPECT_EQ(closes, 1);
    TVaComm next(nullptr);
    next.SetPortNum(7);
    // A fresh port opening COM7 shows the device was really released, not only marked inactive.
    EXPECT_EQ(OpenError(next), "opened");
}

TEST_F(PortOnPty, DestroyingAnOpenPortClosesItWithoutOnClose)
{
    int closes = 0;
    {
        TVaComm doomed(nullptr);
        doomed.SetPortNum(7);
        doomed.OnClose = [&](TObject*) { ++closes; };
        doomed.Open();
    }
    // The destructor closes the port but fires no OnClose. The fixture's Port then opening COM7
    // shows the device was freed.
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(OpenError(Port), "opened");
}

TEST_F(PortOnPty, AnOwnerDestroysItsOpenPort)
{
    auto owner = std::make_unique<TComponent>(nullptr);
    // The owner takes the raw pointer and the test never deletes it: destroying the owner destroys
    // the owned port, which closes it.
    auto* owned = new TVaComm(owner.get());
    owned->SetPortNum(7);
    owned->Open();
    owner.reset();
    EXPECT_EQ(OpenError(Port), "opened");
}

TEST_F(PortOnPty, AFailingOnOpenLeavesThePortOpenAndReachesTheCentralHandler)
{
    ExceptionRecorder recorder;
    Port.OnOpen = [](TObject*) { throw Exception("handler failed"); };
    // An exception from OnOpen is not thrown out of Open. It reaches the central handler, recorded
    // with the port as sender, and the port stays open.
    Port.Open();
    EXPECT_TRUE(Port.Active());
    const auto entries = recorder.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Message, "handler failed");
    EXPECT_EQ(entries[0].Sender, &Port);
}

TEST_F(PortOnPty, AnExceptionFromOnCloseLeavesCloseWithTheDeviceReleased)
{
    Port.OnClose = [](TObject*) { throw Exception("from OnClose"); };
    Port.Open();
    // Unlike OnOpen, an OnClose exception propagates out of Close, but only after the device is
    // released.
    EXPECT_THROW(Port.Close(), Exception);
    EXPECT_FALSE(Port.Active());
}

TEST_F(PortOnPty, SettingsThatNeedAClosedPortAreRefusedWhileOpen)
{
    Port.Open();
    EXPECT_THROW(Port.SetPortNum(3), EVaCommError);
    EXPECT_THROW(Port.SetDeviceName("/dev/null"), EVaCommError);
    EXPECT_THROW(Port.SetMonitorEvents({}), EVaCommError);
    EXPECT_THROW(Port.SetDirectWrite(true), EVaCommError);
    EXPECT_THROW(Port.SetUpdateDCB(false), EVaCommError);
    TVaBuffers buffers;
    EXPECT_THROW(Port.SetBuffers(&buffers), EVaCommError);
    // Each refused setter leaves its value in place: port 7 and the default pattern COM%d remain.
    EXPECT_EQ(Port.PortNum(), 7u);
    EXPECT_EQ(Port.DeviceName(), "COM%d");
    EXPECT_FALSE(Port.DirectWrite());
    EXPECT_TRUE(Port.UpdateDCB());
}

TEST_F(PortOnPty, AutoOpenOpensWhenLoadingEndsButNotInDesignMode)
{
    Port.SetAutoOpen(true);
    // Design mode suppresses AutoOpen when Loaded ends loading. The same sequence outside design
    // mode opens the port.
    Port.SetDesigning(true);
    Port.BeginLoading();
    Port.Loaded();
    EXPECT_FALSE(Port.Active());
    Port.SetDesigning(false);
    Port.BeginLoading();
    Port.Loaded();
    EXPECT_TRUE(Port.Active());
}

TEST_F(PortOnPty, CloseWorksFromAnotherThreadAndWithoutSynchronisedThreads)
{
    // Each pass covers a Close from another thread and one on this thread, first with SyncThreads
    // on, then off.
    for (bool sync : {true, false}) {
        Port.SetSyncThreads(sync);
        Port.Open();
        std::thread closer([&] { Port.Close(); });
        closer.join();
        EXPECT_FALSE(Port.Active());
        Port.Open();
        Port.Close();
        EXPECT_FALSE(Port.Active());
    }
}

// Handling that needs the global lock runs while Close stops the threads: on the event
// thread (SyncThreads False) or on a main thread that Close does not run on. Close
// holding the lock while it waits would dead-lock here.
TEST_F(PortOnPty, CloseLetsHandlingThatNeedsTheLockFinish)
{
    for (bool sync : {false, true}) {
        std::atomic<bool> inHandler{false}, closing{false};
        Port.SetSyncThreads(sync);
        Port.OnRxChar = [&](TObject*, int) {
            inHandler = true;
            // The handler stays inside until the closing side announces itself, so Close surely
            // runs while the handler is still active.
            while (!closing)
                std::this_thread::yield();
            // Give Close the time to take the lock, if it wrongly would.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // This call into the port after Close has begun is the step that would block if Close
            // held the lock while waiting.
            Port.ReadBufUsed();
        };
        Port.Open();
        Pty.Send("x");
        std::atomic<bool> closed{false};
        std::thread closer;
        if (sync) {
            // The handler runs on this thread; Close runs on another.
            closer = std::thread([&] {
                while (!inHandler)
                    std::this_thread::yield();
                closing = true;
                Port.Close();
                closed = true;
            });
            // The wait ends only once the other thread's Close has returned, so a dead-lock shows
            // as a false result here.
            ASSERT_TRUE(WaitUntil([&] { return closed.load(); }));
        } else {
            // Without SyncThreads the handler runs on the event thread, so this thread waits until
            // the handler is inside and then closes directly.
            ASSERT_TRUE(WaitUntil([&] { return inHandler.load(); }));
            closing = true;
            Port.Close();
        }
        if (closer.joinable())
            closer.join();
        EXPECT_FALSE(Port.Active());
        // Cleared before the next pass, since the handler captures this pass's loop locals by
        // reference.
        Port.OnRxChar = nullptr;
        // The port must have sent nothing back to the pseudo-terminal.
        ASSERT_EQ(Pty.Receive(0), "");
    }
}

// One pattern and port number, and the path GetDevicePath must build from them.
struct DeviceNameCase {
    const char* Pattern;
    TVaPortInt PortNum;
    const char* Path;
};

// Lets gtest print a failing case by its pattern.
std::ostream& operator<<(std::ostream& out, const DeviceNameCase& c)
{
    return out << c.Pattern;
}

class DeviceNames : public testing::TestWithParam<DeviceNameCase> {};

TEST_P(DeviceNames, OnlyPercentDTakesThePortNumber)
{
    TVaComm port(nullptr);
    port.SetDeviceName(GetParam().Pattern);
    port.SetPortNum(GetParam().PortNum);
    EXPECT_EQ(port.GetDevicePath(), GetParam().Path);
}

// Only %d, %Nd and %0Nd are expanded, and the width is a minimum, so COM%02d with 123 gives
// COM123. %% becomes %, a trailing % stays, and other conversions, flags such as %-3d, widths
// above 4096 and an overflowing width all stay literal.
INSTANTIATE_TEST_SUITE_P(Patterns, DeviceNames,
                         testing::Values(DeviceNameCase{"COM%d", 7, "COM7"},
                                         DeviceNameCase{"/dev/ttyUSB0", 7, "/dev/ttyUSB0"},
                                         DeviceNameCase{"%%COM%d", 12, "%COM12"},
                                         DeviceNameCase{"a%sb%d%n", 3, "a%sb3%n"},
                                         DeviceNameCase{"tail%", 1, "tail%"},
                                         DeviceNameCase{"%d-%d", 2, "2-2"},
                                         DeviceNameCase{"COM%3d", 7, "COM  7"},
                                         DeviceNameCase{"COM%03d", 7, "COM007"},
                                         DeviceNameCase{"COM%02d", 123, "COM123"},
                                         DeviceNameCase{"COM%0d", 7, "COM7"},
                                         DeviceNameCase{"%%3d%3d", 5, "%3d  5"},
                                         DeviceNameCase{"COM%-3d", 7, "COM%-3d"},
                                         DeviceNameCase{"COM%3s%3", 7, "COM%3s%3"},
                                         DeviceNameCase{"COM%4097d", 7, "COM%4097d"},
                                         DeviceNameCase{"COM%18446744073709551621d", 7, "COM%18446744073709551621d"}));

TEST(DeviceNameWidths, TheWidestIsTheLongestPath)
{
    TVaComm port(nullptr);
    port.SetDeviceName("COM%4096d");
    port.SetPortNum(7);
    const std::string path = port.GetDevicePath();
    // COM%4096d pads 7 with leading spaces to 4096 characters after the three letters of COM.
    EXPECT_EQ(path.size(), 3u + 4096u);
    EXPECT_EQ(path.back(), '7');
}

TEST(DeviceNameWidths, AZeroPaddedNameOpensTheDeviceOfThatName)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    // The link is named with the padded form, COM007, which is what the pattern yields for port 7.
    devices.Link("COM007", pty.SlavePath());
    TVaComm port(nullptr);
    port.SetDeviceName("COM%03d");
    port.SetPortNum(7);
    port.Open();
    // Bytes written through the port arriving at the pseudo-terminal show the padded name reached
    // this device.
    EXPECT_TRUE(port.WriteText("$GPGGA"));
    EXPECT_EQ(pty.Receive(6), "$GPGGA");
    port.Close();
}

// The simulated device: for refusals and for what the engine sets.
class PortOnSimulatedDevice : public testing::Test {
protected:
    // Declared before Port, so the device exists when Port is built from it. The fixture keeps its
    // own reference to inspect the device and refuse operations.
    std::shared_ptr<serial::SimulatedPort> Device = serial::SimulatedPort::Create("/simulated/COM1");
    SimulatedComm Port{Device};
};

TEST_F(PortOnSimulatedDevice, OpenSetsQueuesTimeoutsAndTheEventMask)
{
    // The read buffer size becomes the device's input queue. The output queue gets 2048, which
    // this test does not set.
    Port.Buffers()->SetReadSize(8192);
    Port.Open();
    const auto state = Device->Snapshot();
    EXPECT_EQ(state.InputSize, 8192u);
    EXPECT_EQ(state.OutputSize, 2048u);
    EXPECT_EQ(state.DeviceTimeouts.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(state.DeviceTimeouts.ReadTotalTimeoutConstant, 0u);
    EXPECT_EQ(state.DeviceTimeouts.WriteTotalTimeoutConstant, 0u);
    // With the default MonitorEvents the mask is EV_ERR | EV_RXCHAR. That nonzero mask comes with
    // an event thread, and a write thread is started as well.
    EXPECT_EQ(state.EventMask, EV_ERR | EV_RXCHAR);
    EXPECT_TRUE(Port.HasEventThread());
    EXPECT_TRUE(Port.HasWriteThread());
}

struct FailingStep {
    serial::SimulatedPort::Operation Step;
    const char* Message;
};

std::ostream& operator<<(std::ostream& out, const FailingStep& c)
{
    return out << c.Message;
}

class FailingOpen : public PortOnSimulatedDevice, public testing::WithParamInterface<FailingStep> {};

TEST_P(FailingOpen, EndsClosedWithTheStepsMessage)
{
    // Only the parameter's step fails, with EIO, whose number 5 and text appear in each expected
    // message.
    Device->Refuse(GetParam().Step, EIO);
    int opens = 0;
    Port.OnOpen = [&](TObject*) { ++opens; };
    EXPECT_EQ(OpenError(Port), GetParam().Message);
    EXPECT_FALSE(Port.Active());
    EXPECT_FALSE(Port.HasEventThread());
    // A failure at any step ends with the device closed, no event thread and OnOpen never called.
    EXPECT_FALSE(Device->Snapshot().Open);
    EXPECT_EQ(opens, 0);
    Device->ClearRefusals();
    // Once the refusals are cleared the same object opens, so the failure left nothing that blocks
    // a retry.
    EXPECT_EQ(OpenError(Port), "opened");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailingOpen,
    testing::Values(FailingStep{serial::SimulatedPort::Operation::SetQueueSizes,
                                "Error initializing buffers (5), Input/output error"},
                    FailingStep{serial::SimulatedPort::Operation::SetTimeouts,
                                "Error setting timeouts (5), Input/output error"},
                    FailingStep{serial::SimulatedPort::Operation::SetEventMask,
                                " Error setting EventMask (5), Input/output error"}));

TEST_F(PortOnSimulatedDevice, TheEventMaskFollowsMonitorEventsAndDirectWrite)
{
    struct Case {
        TVaCommEvents Events;
        bool Direct;
        std::uint32_t Mask;
        bool EventThread;
        bool WriteThread;
    };
    // A zero mask comes without an event thread. With DirectWrite false a write thread runs and
    // ceTxEmpty alone gives mask 0. With DirectWrite true there is no write thread and EV_TXEMPTY
    // stays in the mask. The thirteen events of the last case give 0x1FFF, the low thirteen bits.
    const Case cases[] = {
        {{}, false, 0, false, true},
        {{ceTxEmpty}, false, 0, false, true},
        {{ceTxEmpty, ceRxChar}, true, EV_TXEMPTY | EV_RXCHAR, true, false},
        {{ceBreak, ceCts, ceDsr, ceError, ceRing, ceRlsd, ceRxChar, ceTxEmpty, ceRxFlag, cePErr, ceRx80Full, ceEvent1,
          ceEvent2},
         true, 0x1FFF, true, false},
    };
    // Each case reopens the same port, so SetMonitorEvents and SetDirectWrite are always called
    // while it is closed.
    for (const Case& c : cases) {
        Port.SetMonitorEvents(c.Events);
        Port.SetDirectWrite(c.Direct);
        Port.Open();
        EXPECT_EQ(Port.EventMask(), c.Mask);
        EXPECT_EQ(Device->Snapshot().EventMask, c.Mask);
        EXPECT_EQ(Port.HasEventThread(), c.EventThread);
        EXPECT_EQ(Port.HasWriteThread(), c.WriteThread);
        Port.Close();
    }
}

TEST_F(PortOnSimulatedDevice, PurgesPassTheirFlagsOnlyWhileOpen)
{
    // The purge on a closed port reaches no device, so the list holds only the open port's three
    // calls. 15 is the flags 10 and 5 together.
    Port.PurgeRead();
    Port.Open();
    Port.PurgeRead();
    Port.PurgeWrite();
    Port.PurgeReadWrite();
    EXPECT_EQ(Device->Snapshot().Purges, (std::vector<std::uint32_t>{10, 5, 15}));
    // A refused purge raises with the errno in the message.
    Device->Refuse(serial::SimulatedPort::Operation::Purge, EIO);
    try {
        Port.PurgeRead();
        FAIL() << "no exception";
    } catch (const EVaCommError& e) {
        EXPECT_EQ(e.Message(), "Error clearing buffers (5), Input/output error");
    }
}

// Opens the engine's inner operations to the tests.
class InspectableComm : public SimulatedComm {
public:
    using SimulatedComm::SimulatedComm;
    using SimulatedComm::CheckLineErrors;
    using SimulatedComm::EscapeComm;
};

TEST(CommInner, EscapeCommIsSilentWhenClosedAndReportsFailures)
{
    auto device = serial::SimulatedPort::Create();
    InspectableComm port(device);
    // On a closed port the escape is dropped without error and nothing reaches the device.
    port.EscapeComm(SETDTR);
    EXPECT_TRUE(device->Snapshot().Escapes.empty());
    port.Open();
    port.EscapeComm(SETBREAK);
    EXPECT_EQ(device->Snapshot().Escapes, (std::vector<std::uint32_t>{SETBREAK}));
    // ENOTTY, 25, becomes an EVaCommError with the errno and its text.
    device->Refuse(serial::SimulatedPort::Operation::EscapeFunction, ENOTTY);
    try {
        port.EscapeComm(CLRBREAK);
        FAIL() << "no exception";
    } catch (const EVaCommError& e) {
        EXPECT_EQ(e.Message(), "Error calling comm function (25), Inappropriate ioctl for device");
    }
}

TEST(CommInner, CheckLineErrorsReportsTheDevicesBitsOnceAndGuardsOnError)
{
    auto device = serial::SimulatedPort::Create();
    InspectableComm port(device);
    std::vector<std::uint32_t> reported;
    port.OnError = [&](TObject*, std::uint32_t Errors) { reported.push_back(Errors); };
    port.Open();
    // With no pending line errors the check returns false and calls no OnError.
    EXPECT_FALSE(port.CheckLineErrors());
    device->RaiseLineErrors(CE_FRAME | CE_OVERRUN);
    EXPECT_TRUE(port.CheckLineErrors());
    // The check clears the device's errors, so a second check finds none, and OnError ran once
    // with both bits together.
    EXPECT_FALSE(port.CheckLineErrors());
    EXPECT_EQ(reported, (std::vector<std::uint32_t>{CE_FRAME | CE_OVERRUN}));

    ExceptionRecorder recorder;
    port.OnError = [](TObject*, std::uint32_t) { throw Exception("OnError failed"); };
    device->RaiseLineErrors(CE_BREAK);
    // A throwing OnError still lets the check return true. The exception goes to the central
    // handler instead of out of the call.
    EXPECT_TRUE(port.CheckLineErrors());
    EXPECT_EQ(recorder.Messages(), (std::vector<std::string>{"OnError failed"}));
}

} // namespace
