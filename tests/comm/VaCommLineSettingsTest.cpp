// Settings written on an open port, read back from the far side of a
// pseudo-terminal as the kernel holds them.
#include "comm/VaComm.h"

#include "CommTestSupport.h"
#include "KernelTermios.h"
#include "NamedCase.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <asm/termbits.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <sys/ioctl.h>

using namespace testing_support;

namespace {

// A named setting applied to the open port, and the check run on the termios the kernel then holds
// for the slave side.
struct LineCase {
    const char* Name;
    std::function<void(TVaComm&)> Set;
    std::function<void(const KernelTermios&)> Check;
};

// gtest prints a case by its name.
std::ostream& operator<<(std::ostream& out, const LineCase& c)
{
    return out << c.Name;
}

class LineSettings : public testing::TestWithParam<LineCase> {
protected:
    // The port is opened here, so every Set runs on an already open port and must push the change
    // to the device at once.
    LineSettings()
    {
        Devices.Link("COM7", Pty.SlavePath());
        Port.SetPortNum(7);
        Port.Open();
    }

    ScopedDeviceDirectory Devices;
    PseudoTerminal Pty;
    TVaComm Port{nullptr};
};

TEST_P(LineSettings, ReachTheDeviceOnAnOpenPort)
{
    GetParam().Set(Port);
    // The kernel's view is read from the slave descriptor, not from the port's own stored
    // settings.
    GetParam().Check(ReadKernelTermios(Pty.SlaveFd()));
}

std::vector<LineCase> BaudrateCases()
{
    const std::pair<TVaBaudrate, std::uint32_t> rates[] = {
        {br110, 110},       {br300, 300},       {br600, 600},       {br1200, 1200},     {br2400, 2400},
        {br4800, 4800},     {br9600, 9600},     {br14400, 14400},   {br19200, 19200},   {br38400, 38400},
        {br56000, 56000},   {br57600, 57600},   {br115200, 115200}, {br128000, 128000}, {br256000, 256000}};
    std::vector<LineCase> cases;
    for (const auto& [member, rate] : rates) {
        // Init-captures copy the structured bindings, which a C++17 lambda cannot capture
        // directly.
        cases.push_back({"rate", [member = member](TVaComm& p) { p.SetBaudrate(member); },
                         [rate = rate](const KernelTermios& t) {
                             EXPECT_EQ(t.OutputSpeed, rate);
                             EXPECT_EQ(t.InputSpeed, rate);
                         }});
    }
    // A rate outside the enumeration is set as BOTHER in CBAUD with the exact number in the speed
    // field.
    cases.push_back({"user rate 250000", [](TVaComm& p) { p.SetUserBaudrate(250000); },
                     [](const KernelTermios& t) {
                         EXPECT_EQ(t.OutputSpeed, 250000u);
                         EXPECT_EQ(t.CFlag & CBAUD, static_cast<std::uint32_t>(BOTHER));
                     }});
    // A rate from the enumeration keeps its own B-code rather than BOTHER.
    cases.push_back({"a standard rate keeps its own code", [](TVaComm& p) { p.SetBaudrate(br9600); },
                     [](const KernelTermios& t) { EXPECT_EQ(t.CFlag & CBAUD, static_cast<std::uint32_t>(B9600)); }});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Baudrates, LineSettings, testing::ValuesIn(BaudrateCases()));

// A pseudo-terminal keeps neither the character size nor the parity (the kernel
// forces CS8 without parity on it): those are tested on the termios mapping itself.
INSTANTIATE_TEST_SUITE_P(
    Frames, LineSettings,
    testing::Values(
        LineCase{"parity check", [](TVaComm& p) { p.SetOptions({coParityCheck}); },
                 [](const KernelTermios& t) { EXPECT_TRUE(t.IFlag & INPCK); }},
        LineCase{"one stop bit", [](TVaComm& p) { p.SetStopbits(sb1); },
                 [](const KernelTermios& t) { EXPECT_FALSE(t.CFlag & CSTOPB); }},
        LineCase{"two stop bits", [](TVaComm& p) { p.SetStopbits(sb2); },
                 [](const KernelTermios& t) { EXPECT_TRUE(t.CFlag & CSTOPB); }},
        LineCase{"one and a half stop bits with 5 data bits",
                 [](TVaComm& p) {
                     // Data bits go first, so 5 data bits are in place when 1.5 stop bits are set.
                     // The line then shows CSTOPB, as for two stop bits.
                     p.SetDatabits(db5);
                     p.SetStopbits(sb15);
                 },
                 [](const KernelTermios& t) { EXPECT_TRUE(t.CFlag & CSTOPB); }}));

INSTANTIATE_TEST_SUITE_P(
    Flow, LineSettings,
    testing::Values(
        LineCase{"no flow control", [](TVaComm&) {},
                 [](const KernelTermios& t) {
                     // With no flow control neither software nor hardware flow is on, while CLOCAL
                     // and CREAD are set.
                     EXPECT_FALSE(t.IFlag & (IXON | IXOFF));
                     EXPECT_FALSE(t.CFlag & CRTSCTS);
                     EXPECT_TRUE(t.CFlag & CLOCAL);
                     EXPECT_TRUE(t.CFlag & CREAD);
                 }},
        LineCase{"Xon/Xoff both ways with own characters",
                 [](TVaComm& p) {
                     // Each character is moved 0x20 away from 0x11 and 0x13, so the check sees the
                     // port's own values, 0x31 and 0x33, on the line.
                     p.EventChars()->SetXonChar(0x11 + 0x20);
                     p.EventChars()->SetXoffChar(0x13 + 0x20);
                     p.FlowControl()->SetXonXoffIn(true);
                     p.FlowControl()->SetXonXoffOut(true);
                 },
                 [](const KernelTermios& t) {
                     EXPECT_TRUE(t.IFlag & IXON);
                     EXPECT_TRUE(t.IFlag & IXOFF);
                     EXPECT_EQ(t.Start, 0x31);
                     EXPECT_EQ(t.Stop, 0x33);
                 }},
        LineCase{"Xon/Xoff out only", [](TVaComm& p) { p.FlowControl()->SetXonXoffOut(true); },
                 [](const KernelTermios& t) {
                     // Output only sets IXON alone and leaves the start and stop characters at 17
                     // and 19.
                     EXPECT_TRUE(t.IFlag & IXON);
                     EXPECT_FALSE(t.IFlag & IXOFF);
                     EXPECT_EQ(t.Start, 17);
                     EXPECT_EQ(t.Stop, 19);
                 }},
        LineCase{"CTS output flow", [](TVaComm& p) { p.FlowControl()->SetOutCtsFlow(true); },
                 [](const KernelTermios& t) { EXPECT_TRUE(t.CFlag & CRTSCTS); }},
        LineCase{"RTS handshake", [](TVaComm& p) { p.FlowControl()->SetControlRts(rtsHandshake); },
                 [](const KernelTermios& t) { EXPECT_TRUE(t.CFlag & CRTSCTS); }}));

// A setting the device must refuse, named for gtest output.
struct Refusal {
    const char* Name;
    std::function<void(TVaComm&)> Set;
};

std::ostream& operator<<(std::ostream& out, const Refusal& c)
{
    return out << c.Name;
}

// An open port on a pseudo-terminal whose line runs at 4800 bits per second.
class PortAt4800 : public testing::Test {
protected:
    // Unlike LineSettings the port is not opened here, so each test decides whether a setting
    // comes before or after Open.
    PortAt4800()
    {
        Devices.Link("COM7", Pty.SlavePath());
        Port.SetPortNum(7);
        Port.SetBaudrate(br4800);
    }

    ScopedDeviceDirectory Devices;
    PseudoTerminal Pty;
    TVaComm Port{nullptr};
};

class RefusedSettings : public PortAt4800, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedSettings, AreRefusedOnAnOpenPortWhichKeepsItsLine)
{
    // The line runs at 4800 before the refused setting is tried.
    Port.Open();
    try {
        GetParam().Set(Port);
        FAIL() << "not refused";
    } catch (const EVaCommError& e) {
        // The device's EINVAL is reported as a failed dcb write.
        EXPECT_EQ(e.Message(), "Error writing dcb (22), Invalid argument");
    }
    EXPECT_TRUE(Port.Active());
    // A refusal on an open port leaves it open, with the line still at its previous rate and CS8.
    EXPECT_EQ(ReadKernelTermios(Pty.SlaveFd()).OutputSpeed, 4800u);
    EXPECT_EQ(ReadKernelTermios(Pty.SlaveFd()).CFlag & CSIZE, static_cast<std::uint32_t>(CS8));
}

TEST_P(RefusedSettings, MakeOpenFailAndEndClosed)
{
    // Set before Open, the setting only reaches the device when Open writes the settings. That
    // write fails and the port ends closed.
    GetParam().Set(Port);
    try {
        Port.Open();
        FAIL() << "opened";
    } catch (const EVaCommError& e) {
        EXPECT_EQ(e.Message(), "Error writing dcb (22), Invalid argument");
    }
    EXPECT_FALSE(Port.Active());
}

INSTANTIATE_TEST_SUITE_P(
    Device, RefusedSettings,
    testing::Values(Refusal{"user rate 0", [](TVaComm& p) { p.SetBaudrate(brUser); }},
                    Refusal{"4 data bits", [](TVaComm& p) { p.SetDatabits(db4); }},
                    Refusal{"one and a half stop bits with 8 data bits", [](TVaComm& p) { p.SetStopbits(sb15); }},
                    Refusal{"two stop bits with 5 data bits",
                            [](TVaComm& p) {
                                p.SetStopbits(sb2);
                                p.SetDatabits(db5);
                            }}));

// A user rate reaches the device as the number it is, or is refused before it gets
// there: no rate of 0 or below may wrap into a huge unsigned one.
struct UserRate : NamedCase {
    // The user rate to set, signed as the port stores it.
    std::int32_t Rate;
    // Whether the device takes the rate. When it does not, the open port's line keeps 4800.
    bool Taken;
};

class UserRates : public PortAt4800, public testing::WithParamInterface<UserRate> {
protected:
    // SetUserBaudrate alone does nothing for the 0 the port starts with.
    void SetUserRate()
    {
        Port.SetUserBaudrate(GetParam().Rate);
        // brUser is selected after the rate, so the write carries the new user rate even when it
        // is 0.
        Port.SetBaudrate(brUser);
    }

    // An empty string stands for no error, to match CommErrorOf when nothing is thrown.
    std::string ExpectedRefusal() const { return GetParam().Taken ? "" : "Error writing dcb (22), Invalid argument"; }
};

TEST_P(UserRates, SetOnAnOpenPortReachTheLineOrLeaveItAsItWas)
{
    Port.Open();
    EXPECT_EQ(CommErrorOf([&] { SetUserRate(); }), ExpectedRefusal());
    const KernelTermios line = ReadKernelTermios(Pty.SlaveFd());
    // A taken rate reaches the kernel as the same number, the int32 maximum included. A refused
    // one leaves 4800.
    const std::uint32_t expected = GetParam().Taken ? static_cast<std::uint32_t>(GetParam().Rate) : 4800u;
    EXPECT_EQ(line.OutputSpeed, expected);
    EXPECT_EQ(line.InputSpeed, expected);
    EXPECT_TRUE(Port.Active());
    EXPECT_EQ(Port.UserBaudrate(), GetParam().Rate) << "the setting stays stored";
}

TEST_P(UserRates, OpenTheDeviceOnlyWhenItTakesThem)
{
    SetUserRate();
    // Before Open the rate is only stored. Open fails with the same message when the device
    // refuses it, and the port then stays closed.
    EXPECT_EQ(CommErrorOf([&] { Port.Open(); }), ExpectedRefusal());
    EXPECT_EQ(Port.Active(), GetParam().Taken);
}

// A pseudo-terminal has no line and takes any rate above 0 as it is; a UART driver
// that cannot come near a rate is refused in the backend.
INSTANTIATE_TEST_SUITE_P(Device, UserRates,
                         testing::Values(UserRate{{"Negative"}, -9600, false}, UserRate{{"Zero"}, 0, false},
                                         UserRate{{"Lowest"}, std::numeric_limits<std::int32_t>::min(), false},
                                         UserRate{{"Usual"}, 250000, true},
                                         UserRate{{"Highest"}, std::numeric_limits<std::int32_t>::max(), true}),
                         CaseName());

TEST(ModemLines, APseudoTerminalHasNoneAndSaysSo)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM7", pty.SlavePath());
    TVaComm port(nullptr);
    port.SetPortNum(7);
    EXPECT_FALSE(port.CTS()) << "closed: False without asking the device";
    port.Open();
    // Each modem-line read asks the device and fails with ENOTTY on a pseudo-terminal. The port
    // stays open after every failure.
    const std::vector<std::function<bool()>> lines = {[&] { return port.CTS(); }, [&] { return port.DSR(); },
                                                      [&] { return port.RING(); }, [&] { return port.RLSD(); }};
    for (const auto& read : lines) {
        try {
            read();
            FAIL() << "no error";
        } catch (const EVaCommError& e) {
            EXPECT_EQ(e.Message(), "Error reading modem state (25), Inappropriate ioctl for device");
        }
    }
    EXPECT_FALSE(port.CTSHold()) << "holds come from the status read, which a pseudo-terminal has";
    EXPECT_TRUE(port.Active());
}

TEST(ModemLines, APseudoTerminalRefusesToSetDtrOrRts)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM7", pty.SlavePath());
    TVaComm port(nullptr);
    port.SetPortNum(7);
    port.Open();
    // DTR and RTS, switched both on and off, each fail with ENOTTY as a comm-function call.
    const std::vector<std::function<void(bool)>> lines = {[&](bool On) { port.SetDTR(On); },
                                                           [&](bool On) { port.SetRTS(On); }};
    for (const auto& set : lines) {
        for (const bool on : {true, false}) {
            try {
                set(on);
                FAIL() << "no error";
            } catch (const EVaCommError& e) {
                EXPECT_EQ(e.Message(), "Error calling comm function (25), Inappropriate ioctl for device");
            }
        }
    }
    EXPECT_TRUE(port.Active());
}

// A port that never writes its settings (UpdateDCB False) on a device the kernel has
// left in line-editing mode still carries bytes unchanged, and leaves the line's
// rate and size alone.
TEST(UpdateDcbOff, TheDeviceIsRawAndKeepsItsLineSettings)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM7", pty.SlavePath());
    // The slave is put in line-editing mode at 4800 through termios2 before the port opens, so the
    // test sees what Open changes.
    termios2 cooked{};
    ASSERT_EQ(ioctl(pty.SlaveFd(), TCGETS2, &cooked), 0);
    cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    cooked.c_iflag |= ICRNL;
    cooked.c_oflag |= OPOST | ONLCR;
    // Both the B4800 code and the numeric speeds are set, so the rate reads as 4800 either way.
    cooked.c_cflag = (cooked.c_cflag & ~CBAUD) | B4800;
    cooked.c_ispeed = cooked.c_ospeed = 4800;
    ASSERT_EQ(ioctl(pty.SlaveFd(), TCSETS2, &cooked), 0);
    const KernelTermios before = ReadKernelTermios(pty.SlaveFd());

    TVaComm port(nullptr);
    port.SetPortNum(7);
    port.SetUpdateDCB(false);
    port.Open();
    // In line-editing mode ICRNL would turn the carriage return into a line feed, and the final c,
    // with no line end after it, could not be read yet. Getting all four bytes as sent shows the
    // port made the line raw.
    pty.Send("ab\rc");
    std::string got;
    // Reads are gathered until all four bytes are in, since one read may return only part of them.
    ASSERT_TRUE(WaitUntil([&] {
        got += port.ReadText();
        return got.size() >= 4;
    }));
    EXPECT_EQ(got, "ab\rc");
    port.WriteText("x\ny");
    EXPECT_EQ(pty.Receive(3), "x\ny") << "no echo of what came in, no CR added";

    const KernelTermios line = ReadKernelTermios(pty.SlaveFd());
    EXPECT_EQ(line.OutputSpeed, 4800u);
    // The frame bits and hardware flow keep what they held before Open.
    EXPECT_EQ(line.CFlag & (CSIZE | PARENB | CSTOPB | CRTSCTS), before.CFlag & (CSIZE | PARENB | CSTOPB | CRTSCTS));
    port.Close();
}

TEST(ResetPortParameters, LoadsTheLinuxDefaultsOfAnExistingDevice)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM7", pty.SlavePath());
    TVaComm port(nullptr);
    port.SetPortNum(7);
    port.SetBaudrate(br115200);
    port.SetParity(paEven);
    port.FlowControl()->SetXonXoffIn(true);
    // Reads the defaults from the existing COM7 device, replacing the rate, parity and Xon/Xoff
    // set above.
    port.ResetPortParameters();
    EXPECT_EQ(port.Baudrate(), br9600);
    EXPECT_EQ(port.UserBaudrate(), 0);
    EXPECT_EQ(port.Parity(), paNone);
    EXPECT_EQ(port.Databits(), db8);
    EXPECT_EQ(port.Stopbits(), sb1);
    EXPECT_FALSE(port.FlowControl()->XonXoffIn());
    EXPECT_EQ(port.FlowControl()->ControlDtr(), dtrEnabled);
    EXPECT_EQ(port.FlowControl()->ControlRts(), rtsEnabled);

    // COM8 has no link, so reading its defaults fails.
    port.SetPortNum(8);
    port.SetBaudrate(br4800);
    try {
        port.ResetPortParameters();
        FAIL() << "no error";
    } catch (const EVaCommError& e) {
        EXPECT_EQ(e.Message(), "Error reading default port parameters.");
    }
    // The failed reset leaves the settings untouched, including 4800.
    EXPECT_EQ(port.Baudrate(), br4800);
}

} // namespace
