// The device control block the port writes, read back from the simulated device, and
// the line control it drives there.
#include "comm/VaComm.h"
#include "platform/serial/SerialConstants.h"

#include "CommTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace testing_support;
using namespace serial;

namespace {

// Exposes ReadDCB for round trips.
class DcbComm : public SimulatedComm {
public:
    using SimulatedComm::ReadDCB;
    using SimulatedComm::SimulatedComm;
};

// Fixture: each test gets a fresh simulated device and a port bound to it, so written blocks,
// counters and refusals never carry over between tests.
class DeviceControlBlockTest : public testing::Test {
protected:
    // Opens the port and returns the block the device last received, so every setting made before
    // the call shows up in the result.
    DeviceControlBlock Written()
    {
        Port.Open();
        return Device->Snapshot().Block;
    }

    // Declared before Port on purpose: members are built in declaration order, and Port is
    // constructed from Device.
    std::shared_ptr<SimulatedPort> Device = SimulatedPort::Create();
    DcbComm Port{Device};
};

TEST_F(DeviceControlBlockTest, DefaultsWriteTheDefaultBlock)
{
    const DeviceControlBlock dcb = Written();
    EXPECT_EQ(dcb.BaudRate, 1200u);
    // Only the 0x0001 bit is set by default; every flag case below keeps that bit and adds the
    // bits of its own setting.
    EXPECT_EQ(dcb.Flags, 0x0001u);
    EXPECT_EQ(dcb.Parity, 0);
    EXPECT_EQ(dcb.StopBits, 0);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.XonLim, 1024);
    EXPECT_EQ(dcb.XoffLim, 1024);
    EXPECT_EQ(dcb.XonChar, 17);
    EXPECT_EQ(dcb.XoffChar, 19);
    EXPECT_EQ(dcb.ErrorChar, 0);
    EXPECT_EQ(dcb.EofChar, 0);
    EXPECT_EQ(dcb.EvtChar, 0);
    // With the default DTR and RTS controls, opening leaves both lines low.
    EXPECT_FALSE(Device->Snapshot().Dtr) << "DTR held inactive";
    EXPECT_FALSE(Device->Snapshot().Rts) << "RTS held inactive";
}

// Name labels the generated test; Set changes the port before it opens; Flags is the whole word
// the device must then receive.
struct FlagCase {
    const char* Name;
    std::function<void(TVaComm&)> Set;
    std::uint32_t Flags;
};

// Lets gtest print a case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const FlagCase& c)
{
    return out << c.Name;
}

class FlagWords : public DeviceControlBlockTest, public testing::WithParamInterface<FlagCase> {};

TEST_P(FlagWords, AreBuiltFromTheSettings)
{
    // Applied while the port is still closed, so the block that Open writes carries the setting.
    GetParam().Set(Port);
    EXPECT_EQ(Written().Flags, GetParam().Flags);
}

// Worked example: "rts toggle with xon/xoff in" expects 0x3201, which is 0x3000 for the RTS field
// at toggle, 0x0200 for xon/xoff in, and the base 0x0001. A baud rate alone leaves the word at
// 0x0001. RTS enabled, handshake and toggle give field values 1, 2 and 3 at 0x1000; DTR enabled
// and handshake give 1 and 2 at 0x0010.
INSTANTIATE_TEST_SUITE_P(
    Settings, FlagWords,
    testing::Values(
        FlagCase{"main window", [](TVaComm& p) { p.SetBaudrate(br38400); }, 0x0001},
        FlagCase{"rts toggle with xon/xoff in",
                 [](TVaComm& p) {
                     p.FlowControl()->SetControlRts(rtsToggle);
                     p.FlowControl()->SetXonXoffIn(true);
                 },
                 0x3201},
        FlagCase{"cts flow", [](TVaComm& p) { p.FlowControl()->SetOutCtsFlow(true); }, 0x0005},
        FlagCase{"dsr flow", [](TVaComm& p) { p.FlowControl()->SetOutDsrFlow(true); }, 0x0009},
        FlagCase{"dtr enabled", [](TVaComm& p) { p.FlowControl()->SetControlDtr(dtrEnabled); }, 0x0011},
        FlagCase{"dtr handshake", [](TVaComm& p) { p.FlowControl()->SetControlDtr(dtrHandshake); }, 0x0021},
        FlagCase{"dsr sensitivity", [](TVaComm& p) { p.FlowControl()->SetDsrSensitivity(true); }, 0x0041},
        FlagCase{"tx continue on xoff", [](TVaComm& p) { p.FlowControl()->SetTxContinueOnXoff(true); }, 0x0081},
        FlagCase{"xon/xoff out", [](TVaComm& p) { p.FlowControl()->SetXonXoffOut(true); }, 0x0101},
        FlagCase{"rts enabled", [](TVaComm& p) { p.FlowControl()->SetControlRts(rtsEnabled); }, 0x1001},
        FlagCase{"rts handshake", [](TVaComm& p) { p.FlowControl()->SetControlRts(rtsHandshake); }, 0x2001},
        FlagCase{"all options", [](TVaComm& p) { p.SetOptions({coErrorChar, coNullStrip, coParityCheck}); }, 0x0C03}));

TEST_F(DeviceControlBlockTest, FieldsTakeTheirValues)
{
    // A user rate on its own is enough for the block to carry 250000; Baudrate is not set to
    // brUser here.
    Port.SetUserBaudrate(250000);
    Port.SetParity(paMark);
    Port.SetDatabits(db7);
    Port.SetStopbits(sb2);
    // Accepted because the port is still closed. Only the block's 16-bit field truncates it: 70000
    // − 65536 = 4464.
    Port.Buffers()->SetXonLimit(70000);
    Port.EventChars()->SetErrorChar('?');
    Port.EventChars()->SetEventChar('\n');
    Port.EventChars()->SetEofChar(26);
    const DeviceControlBlock dcb = Written();
    EXPECT_EQ(dcb.BaudRate, 250000u);
    EXPECT_EQ(dcb.Parity, MARKPARITY);
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    EXPECT_EQ(dcb.XonLim, 4464) << "the low 16 bits of 70000";
    EXPECT_EQ(dcb.ErrorChar, '?');
    EXPECT_EQ(dcb.EvtChar, '\n');
    EXPECT_EQ(dcb.EofChar, 26);
}

TEST_F(DeviceControlBlockTest, RatesOfZeroAndBelowNeverReachTheDevice)
{
    // Each pass calls Open again on the same port, which works only because the previous Open
    // failed and left the port closed. The int32 minimum covers the most negative rate.
    for (const std::int32_t rate : {-9600, 0, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(rate);
        Port.SetUserBaudrate(rate);
        Port.SetBaudrate(brUser);
        // 22 is EINVAL; the message carries the errno number and its text.
        EXPECT_EQ(CommErrorOf([&] { Port.Open(); }), "Error writing dcb (22), Invalid argument");
        EXPECT_FALSE(Port.Active());
    }
    // No block ever reached the device, so the bad rate is refused before the write.
    EXPECT_EQ(Device->Snapshot().SetStateCount, 0);
}

TEST_F(DeviceControlBlockTest, UpdateDcbFalseLeavesTheDeviceAlone)
{
    // With this off, neither Open nor a later change writes a block.
    Port.SetUpdateDCB(false);
    Port.Open();
    Port.SetBaudrate(br9600);
    EXPECT_EQ(Device->Snapshot().SetStateCount, 0);
}

TEST_F(DeviceControlBlockTest, WhichSettingChangesRewriteTheBlock)
{
    Port.Open();
    const int afterOpen = Device->Snapshot().SetStateCount;
    // Opening writes the block exactly once, and every later count is measured from that point.
    ASSERT_EQ(afterOpen, 1);
    auto writes = [&] { return Device->Snapshot().SetStateCount - afterOpen; };

    Port.EventChars()->SetXonChar(Port.EventChars()->XonChar());
    EXPECT_EQ(writes(), 1) << "an event character always rewrites";
    Port.FlowControl()->SetOutCtsFlow(false);
    EXPECT_EQ(writes(), 1) << "an unchanged flow setting does not";
    // A default-constructed flow object equals the port's flow settings, because the only change
    // so far set the CTS flow to false, its existing value.
    TVaFlowControl same;
    Port.FlowControl()->Assign(&same);
    EXPECT_EQ(writes(), 2) << "assigning an equal object rewrites once";
    // 1200 is the default rate (see the default block), so this call changes nothing and writes
    // nothing.
    Port.SetBaudrate(br1200);
    EXPECT_EQ(writes(), 2);
    Port.SetBaudrate(br9600);
    EXPECT_EQ(writes(), 3);
    EXPECT_EQ(Device->Snapshot().Block.BaudRate, 9600u);
    // On an open port the limit setter throws instead of storing the value.
    EXPECT_THROW(Port.Buffers()->SetXonLimit(10), EVaCommError);
    EXPECT_EQ(writes(), 3) << "limits wait for the next open";
}

TEST_F(DeviceControlBlockTest, ARefusedRewriteKeepsTheNewSettingStored)
{
    Port.Open();
    // From here on, every block write fails with EINVAL.
    Device->Refuse(SimulatedPort::Operation::SetState, EINVAL);
    // The setter stores the value first and only then tries the write, so the throw leaves the
    // port and the device in different states. The port also stays open.
    EXPECT_THROW(Port.SetParity(paEven), EVaCommError);
    EXPECT_EQ(Port.Parity(), paEven);
    EXPECT_EQ(Device->Snapshot().Block.Parity, NOPARITY);
    EXPECT_TRUE(Port.Active());
}

// Block edits a default block before it is read; Check inspects the port afterwards.
struct ReadBackCase {
    const char* Name;
    std::function<void(DeviceControlBlock&)> Block;
    std::function<void(TVaComm&)> Check;
};

std::ostream& operator<<(std::ostream& out, const ReadBackCase& c)
{
    return out << c.Name;
}

class ReadBack : public testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBack, TurnsABlockIntoSettings)
{
    DeviceControlBlock dcb = DefaultDeviceControlBlock();
    GetParam().Block(dcb);
    // The port is never opened; ReadDCB only turns the block into stored settings.
    DcbComm port(SimulatedPort::Create());
    port.ReadDCB(dcb);
    GetParam().Check(port);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ReadBack,
    testing::Values(
        ReadBackCase{"user rate", [](DeviceControlBlock& d) { d.BaudRate = 250000; },
                     [](TVaComm& p) {
                         // 250000 has no table constant, so the rate reads as brUser and the
                         // number is kept in UserBaudrate.
                         EXPECT_EQ(p.Baudrate(), brUser);
                         EXPECT_EQ(p.UserBaudrate(), 250000);
                     }},
        ReadBackCase{"table rate", [](DeviceControlBlock& d) { d.BaudRate = 9600; },
                     [](TVaComm& p) {
                         // A rate that has a table constant maps to it, and UserBaudrate is reset
                         // to 0.
                         EXPECT_EQ(p.Baudrate(), br9600);
                         EXPECT_EQ(p.UserBaudrate(), 0);
                     }},
        ReadBackCase{"lines disabled", [](DeviceControlBlock& d) { d.Flags = fBinary; },
                     [](TVaComm& p) {
                         // Both line fields are zero here, which reads back as disabled.
                         EXPECT_EQ(p.FlowControl()->ControlDtr(), dtrDisabled);
                         EXPECT_EQ(p.FlowControl()->ControlRts(), rtsDisabled);
                     }},
        ReadBackCase{"rts field 3 and dtr field 3", [](DeviceControlBlock& d) { d.Flags = fBinary | 0x3030; },
                     [](TVaComm& p) {
                         // Field value 3 means toggle for RTS but handshake for DTR.
                         EXPECT_EQ(p.FlowControl()->ControlRts(), rtsToggle);
                         EXPECT_EQ(p.FlowControl()->ControlDtr(), dtrHandshake);
                     }},
        ReadBackCase{"unknown frame values", [](DeviceControlBlock& d) {
                         // Values outside the known ranges fall back to no parity, 8 data bits and
                         // one stop bit instead of failing.
                         d.Parity = 9;
                         d.ByteSize = 12;
                         d.StopBits = 7;
                     },
                     [](TVaComm& p) {
                         EXPECT_EQ(p.Parity(), paNone);
                         EXPECT_EQ(p.Databits(), db8);
                         EXPECT_EQ(p.Stopbits(), sb1);
                     }},
        ReadBackCase{"flags, characters and limits",
                     [](DeviceControlBlock& d) {
                         // 0x0FCF is the sum of the base 0x0001 and every flow and option bit
                         // shown above (0x0002, 0x0004, 0x0008, 0x0040, 0x0080, 0x0100, 0x0200,
                         // 0x0400, 0x0800), with both line fields left at zero.
                         d.Flags = 0x0FCF;
                         d.XonChar = 'q';
                         d.XoffChar = 's';
                         d.ErrorChar = '#';
                         d.EvtChar = '$';
                         d.EofChar = 4;
                         d.XonLim = 100;
                         d.XoffLim = 200;
                     },
                     [](TVaComm& p) {
                         const TVaFlowControl& f = *p.FlowControl();
                         EXPECT_TRUE(f.OutCtsFlow() && f.OutDsrFlow() && f.XonXoffOut() && f.XonXoffIn() &&
                                     f.DsrSensitivity() && f.TxContinueOnXoff());
                         EXPECT_EQ(p.Options(), (TVaCommOptions{coErrorChar, coNullStrip, coParityCheck}));
                         EXPECT_EQ(p.EventChars()->XonChar(), 'q');
                         EXPECT_EQ(p.EventChars()->XoffChar(), 's');
                         EXPECT_EQ(p.EventChars()->ErrorChar(), '#');
                         EXPECT_EQ(p.EventChars()->EventChar(), '$');
                         EXPECT_EQ(p.EventChars()->EofChar(), 4);
                         EXPECT_EQ(p.Buffers()->XonLimit(), 100u);
                         EXPECT_EQ(p.Buffers()->XoffLimit(), 200u);
                     }}));

TEST_F(DeviceControlBlockTest, WrittenThenReadGivesTheSameSettings)
{
    Port.SetBaudrate(br57600);
    Port.SetParity(paOdd);
    Port.SetStopbits(sb2);
    Port.SetDatabits(db7);
    Port.FlowControl()->SetControlRts(rtsHandshake);
    Port.FlowControl()->SetXonXoffOut(true);
    Port.SetOptions({coNullStrip});
    // The block comes from the first port's real write, and a second, unopened port reads it back.
    const DeviceControlBlock dcb = Written();
    DcbComm copy(SimulatedPort::Create());
    copy.ReadDCB(dcb);
    EXPECT_EQ(copy.Baudrate(), br57600);
    EXPECT_EQ(copy.Parity(), paOdd);
    EXPECT_EQ(copy.Stopbits(), sb2);
    EXPECT_EQ(copy.Databits(), db7);
    EXPECT_EQ(copy.FlowControl()->ControlRts(), rtsHandshake);
    EXPECT_TRUE(copy.FlowControl()->XonXoffOut());
    EXPECT_EQ(copy.Options(), TVaCommOptions{coNullStrip});
}

TEST_F(DeviceControlBlockTest, ReadingAChangedLimitIntoAnOpenPortStopsThere)
{
    Port.Open();
    DeviceControlBlock dcb = DefaultDeviceControlBlock();
    dcb.XonLim = 10;
    dcb.XoffLim = 20;
    dcb.Flags |= fNull;
    // On an open port, ReadDCB throws at the limits. Settings it applies earlier stay changed, and
    // those after the limits are never touched.
    EXPECT_THROW(Port.ReadDCB(dcb), EVaCommError);
    EXPECT_EQ(Port.Buffers()->XonLimit(), 10u);
    EXPECT_EQ(Port.Buffers()->XoffLimit(), 1024u) << "not reached";
    EXPECT_TRUE(Port.Options().Empty()) << "not reached";
    // The block from DefaultDeviceControlBlock reads back as dtrEnabled, which differs from the
    // block the port writes by default.
    EXPECT_EQ(Port.FlowControl()->ControlDtr(), dtrEnabled) << "set before the limits";
}

// Line control.

struct LineRefusal {
    // Mode sets the flow control that forbids the change; Call attempts the line change; Message
    // is the exact text expected.
    const char* Name;
    std::function<void(TVaFlowControl&)> Mode;
    std::function<void(TVaComm&)> Call;
    const char* Message;
};

std::ostream& operator<<(std::ostream& out, const LineRefusal& c)
{
    return out << c.Name;
}

class LineRefusals : public testing::TestWithParam<LineRefusal> {};

TEST_P(LineRefusals, RaiseEvenOnAClosedPort)
{
    // The port has no device and is never opened, so the refusal comes from the flow settings
    // alone.
    TVaComm port(nullptr);
    GetParam().Mode(*port.FlowControl());
    try {
        GetParam().Call(port);
        FAIL() << "not refused";
    } catch (const EVaCommError& e) {
        EXPECT_EQ(e.Message(), GetParam().Message);
    }
}

// DTR is refused only under handshake. RTS is refused under both handshake and toggle, whether it
// would be raised or lowered.
INSTANTIATE_TEST_SUITE_P(
    Handshakes, LineRefusals,
    testing::Values(
        LineRefusal{"dtr handshake", [](TVaFlowControl& f) { f.SetControlDtr(dtrHandshake); },
                    [](TVaComm& p) { p.SetDTR(true); },
                    "DTR line updates not allowed when flowcontrol is set to Handshake."},
        LineRefusal{"rts handshake", [](TVaFlowControl& f) { f.SetControlRts(rtsHandshake); },
                    [](TVaComm& p) { p.SetRTS(false); },
                    "RTS line updates not allowed when flowcontrol is set to Handshake or Toggle."},
        LineRefusal{"rts toggle", [](TVaFlowControl& f) { f.SetControlRts(rtsToggle); },
                    [](TVaComm& p) { p.SetRTS(true); },
                    "RTS line updates not allowed when flowcontrol is set to Handshake or Toggle."}));

TEST(LineControl, DrivesTheLinesOfAnOpenPortOnly)
{
    auto device = SimulatedPort::Create();
    SimulatedComm port(device);
    port.FlowControl()->SetControlDtr(dtrEnabled);
    port.SetDTR(true);
    port.SetBreak(true);
    // On a closed port, line calls are dropped without an error and reach no device.
    EXPECT_TRUE(device->Snapshot().Escapes.empty()) << "closed: nothing happens";
    port.Open();
    // The DTR raised at Open comes from the written block rather than an escape: the escape list
    // below starts with CLRDTR.
    EXPECT_TRUE(device->Snapshot().Dtr);
    port.SetDTR(false);
    port.SetRTS(true);
    port.SetBreak(true);
    port.SetXon(false);
    auto state = device->Snapshot();
    EXPECT_FALSE(state.Dtr);
    EXPECT_TRUE(state.Rts);
    EXPECT_TRUE(state.Break);
    EXPECT_TRUE(state.OutputSuspended);
    port.SetBreak(false);
    port.SetXon(true);
    port.ResetDev();
    state = device->Snapshot();
    EXPECT_FALSE(state.Break);
    EXPECT_FALSE(state.OutputSuspended);
    // Escapes are recorded in call order; SetXon(false) sends SETXOFF, and the device notes that
    // output is suspended.
    EXPECT_EQ(state.Escapes, (std::vector<std::uint32_t>{CLRDTR, SETRTS, SETBREAK, SETXOFF, CLRBREAK, SETXON, RESETDEV}));
}

TEST(LineControl, ReadsModemLinesAndHoldFlags)
{
    auto device = SimulatedPort::Create();
    SimulatedComm port(device);
    device->SetModemStatus(MS_CTS_ON | MS_RLSD_ON);
    device->SetHoldFlags(0x1F);
    // On a closed port, modem lines and hold flags read false, whatever the device holds.
    EXPECT_FALSE(port.CTS());
    EXPECT_FALSE(port.XOffHold());
    port.Open();
    EXPECT_TRUE(port.CTS());
    EXPECT_FALSE(port.DSR());
    EXPECT_FALSE(port.RING());
    EXPECT_TRUE(port.RLSD());
    // Each read queries the device again, so a change in the device shows at once.
    device->SetModemStatus(MS_DSR_ON | MS_RING_ON);
    EXPECT_FALSE(port.CTS());
    EXPECT_TRUE(port.DSR());
    EXPECT_TRUE(port.RING());
    // 0x05 sets the CTS and RLSD holds but not the DSR hold; 0x18 sets both XOFF flags.
    device->SetHoldFlags(0x05);
    EXPECT_TRUE(port.CTSHold());
    EXPECT_FALSE(port.DSRHold());
    EXPECT_TRUE(port.RLSDHold());
    EXPECT_FALSE(port.XOffHold());
    EXPECT_FALSE(port.XOffSent());
    device->SetHoldFlags(0x18);
    EXPECT_TRUE(port.XOffHold());
    EXPECT_TRUE(port.XOffSent());
}

// Exposes the line-error check of the event handling.
class ErrorCheckingComm : public SimulatedComm {
public:
    using SimulatedComm::CheckLineErrors;
    using SimulatedComm::SimulatedComm;
};

TEST(LineControl, AHoldFlagReadTakesTheDevicesErrorsButOnErrorStillGetsThem)
{
    auto device = SimulatedPort::Create();
    ErrorCheckingComm port(device);
    std::vector<std::uint32_t> reported;
    port.OnError = [&](TObject*, std::uint32_t Errors) { reported.push_back(Errors); };
    // With no events monitored, only the explicit check below reports the error.
    port.SetMonitorEvents({});
    port.Open();
    device->RaiseLineErrors(CE_FRAME);
    port.CTSHold();
    // The status read behind CTSHold takes the errors off the device. CheckLineErrors still
    // reports them, so the port must keep what such a read takes.
    EXPECT_EQ(device->Snapshot().PendingErrors, 0u) << "the status read cleared the device's flags";
    EXPECT_TRUE(port.CheckLineErrors());
    EXPECT_EQ(reported, std::vector<std::uint32_t>{CE_FRAME});
}

TEST(LineControl, PropertiesNeedAnOpenPort)
{
    auto device = SimulatedPort::Create();
    SimulatedComm port(device);
    try {
        port.Properties();
        FAIL() << "no error";
    } catch (const EVaCommError& e) {
        EXPECT_EQ(e.Message(), "Can't perform this operation while port is closed");
    }
    port.Open();
    const CommProperties props = port.Properties();
    EXPECT_EQ(props.dwProvSubType, PST_RS232);
    // Both values come from the simulated device's properties once the port is open.
    EXPECT_EQ(props.dwCurrentRxQueue, 4096u);
    device->Refuse(SimulatedPort::Operation::GetProperties, EIO);
    try {
        port.Properties();
        FAIL() << "no error";
    } catch (const EVaCommError& e) {
        // A device refusal is reported with the errno number and its text, here EIO as 5.
        EXPECT_EQ(e.Message(), "Error reading port properties (5), Input/output error");
    }
}

} // namespace
