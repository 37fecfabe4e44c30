// The line panel on the simulated device (modem lines, line errors, breaks) and on a
// pseudo-terminal (no modem lines): its state, what it sends, and what it draws.
#include "comm/VaLinePanel.h"
#include "comm/VaComm.h"
#include "platform/serial/SerialConstants.h"

#include "CommTestSupport.h"
#include "NamedCase.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <thread>

using namespace testing_support;
using serial::SimulatedPort;

namespace {

// Keeps what the panel draws.
class RecordingCanvas : public TVaCanvas {
public:
    // Records one Ellipse call: its rectangle, whether it was filled, and the fill colour.
    struct Lamp {
        TVaRect Rect;
        bool Filled;
        std::uint32_t Fill;
    };
    // Rectangle fills and frames are dropped; only lamps (ellipses) and texts are kept.
    void FillRect(const TVaRect&, std::uint32_t) override {}
    void FrameRect(const TVaRect&, std::uint32_t) override {}
    void Ellipse(const TVaRect& Rect, std::uint32_t, bool Filled, std::uint32_t Fill) override
    {
        Lamps.push_back({Rect, Filled, Fill});
    }
    void TextRect(const TVaRect& Rect, const std::string& Text, std::uint32_t, Align) override
    {
        Texts.emplace_back(Rect, Text);
    }
    // The lamp drawn inside Cell.
    const Lamp* LampIn(const TVaRect& Cell) const
    {
        // Returns the first lamp whose top-left pixel and inner bottom-right pixel (Right-1,
        // Bottom-1) both lie in Cell, or nullptr if none does.
        for (const Lamp& lamp : Lamps)
            if (Cell.Contains(lamp.Rect.Left, lamp.Rect.Top) && Cell.Contains(lamp.Rect.Right - 1, lamp.Rect.Bottom - 1))
                return &lamp;
        return nullptr;
    }
    // The texts drawn inside Cell, in order.
    std::vector<std::string> TextsIn(const TVaRect& Cell) const
    {
        std::vector<std::string> found;
        // Only a text's top-left corner is checked, so a text that starts in Cell counts even if
        // it runs past it.
        for (const auto& [rect, text] : Texts)
            if (Cell.Contains(rect.Left, rect.Top))
                found.push_back(text);
        return found;
    }

    std::vector<Lamp> Lamps;
    std::vector<std::pair<TVaRect, std::string>> Texts;
};

// Stands in for the GUI: counts the paints asked for and keeps the hints shown.
struct HostLog {
    // Atomic because port threads may invalidate while the test reads the count without the lock.
    // Hints and Rects are guarded by Mutex.
    std::atomic<int> Invalidates{0};
    std::mutex Mutex;
    std::vector<std::string> Hints;
    std::vector<TVaRect> Rects; // the parts asked for; empty ones for the whole
};

class RecordingHost : public TVaGraphicControl::Host {
public:
    explicit RecordingHost(HostLog& Log) : FLog(Log) {}
    // Goes through InvalidateRect, so whole and partial invalidations both add to Invalidates.
    void Invalidate() override { InvalidateRect({}); }
    void InvalidateRect(const TVaRect& Rect) override
    {
        ++FLog.Invalidates;
        std::lock_guard lock(FLog.Mutex);
        FLog.Rects.push_back(Rect);
    }
    void ShowHint(const std::string& Text) override
    {
        std::lock_guard lock(FLog.Mutex);
        FLog.Hints.push_back(Text);
    }

private:
    // Held by reference, so the log must outlive the host. The fixture declares Host before Panel,
    // so the panel and the host it owns go first.
    HostLog& FLog;
};

// All eight events the panel tests need. Each port is given them before it opens.
constexpr TVaCommEvents panelEvents{ceBreak, ceCts, ceDsr, ceError, ceRing, ceRlsd, ceRxChar, ceTxEmpty};

class LinePanel : public testing::Test {
protected:
    LinePanel()
    {
        Port.SetMonitorEvents(panelEvents);
        // The size fixes the layout that PartRect reports. SetComm comes last and makes the panel
        // the port's display.
        Panel.SetSize(137, 100);
        Panel.SetHost(std::make_unique<RecordingHost>(Host));
        Panel.SetComm(&Port);
    }
    ~LinePanel() override
    {
        // The port is closed before the panel lets go of it.
        Port.Close();
        Panel.SetComm(nullptr);
    }

    void Click(TVaLinePart Part)
    {
        // Presses and releases at the integer centre of the part's rectangle.
        const TVaRect rect = Panel.PartRect(Part);
        Panel.MouseDown((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
        Panel.MouseUp((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
    }
    std::string HintOf(TVaLinePart Part) const
    {
        const TVaRect rect = Panel.PartRect(Part);
        // Asks for the hint one pixel inside the part's top-left corner.
        return Panel.Hint(rect.Left + 1, rect.Top + 1);
    }
    bool Settled(const std::function<bool(const TVaLineState&)>& Condition)
    {
        // Polls Panel.State() until Condition holds or WaitUntil gives up, and returns which
        // happened.
        return WaitUntil([&] { return Condition(Panel.State()); });
    }
    RecordingCanvas Painted()
    {
        // A fresh canvas each call, so the lamps and texts come from this one paint only.
        RecordingCanvas canvas;
        Panel.Paint(canvas);
        return canvas;
    }
    std::vector<std::uint32_t> Escapes() const { return Device->Snapshot().Escapes; }

    HostLog Host;
    // Device is declared before Port, which takes it. Panel is declared last, so it is destroyed
    // first.
    std::shared_ptr<SimulatedPort> Device = SimulatedPort::Create();
    SimulatedComm Port{Device};
    TVaLinePanel Panel{nullptr};
};

TEST_F(LinePanel, IsThePortsDisplayAndFollowsItsOpening)
{
    EXPECT_EQ(Port.Display(), &Panel);
    EXPECT_FALSE(Panel.State().Open);
    // The status is set before Open, so a lit DSR shows it was read at opening.
    Device->SetModemStatus(MS_DSR_ON);
    Port.Open();
    EXPECT_TRUE(Panel.State().Open);
    EXPECT_TRUE(Panel.State().ModemLines);
    EXPECT_TRUE(Panel.State().Dsr) << "read at opening";
    Port.Close();
    EXPECT_FALSE(Panel.State().Open);
}

TEST_F(LinePanel, EachModemLineChangeLightsItsLampAndPutsItOutAgain)
{
    struct Line {
        std::uint32_t Status;
        bool TVaLineState::*Lamp;
        TVaLinePart Part;
    };
    // Each row pairs a modem status bit with its TVaLineState member and panel part. Each line is
    // raised alone, then cleared.
    const Line lines[] = {{MS_CTS_ON, &TVaLineState::Cts, TVaLinePart::Cts},
                          {MS_DSR_ON, &TVaLineState::Dsr, TVaLinePart::Dsr},
                          {MS_RING_ON, &TVaLineState::Ring, TVaLinePart::Ring},
                          {MS_RLSD_ON, &TVaLineState::Dcd, TVaLinePart::Dcd}};
    Port.Open();
    for (const Line& line : lines) {
        SCOPED_TRACE(line.Status);
        Device->SetModemStatus(line.Status);
        ASSERT_TRUE(Settled([&](const TVaLineState& S) { return S.*line.Lamp; }));
        for (const Line& other : lines)
            EXPECT_EQ(Panel.State().*other.Lamp, &other == &line);
        const RecordingCanvas lit = Painted();
        ASSERT_TRUE(lit.LampIn(Panel.PartRect(line.Part)));
        EXPECT_TRUE(lit.LampIn(Panel.PartRect(line.Part))->Filled);
        const std::uint32_t litColour = lit.LampIn(Panel.PartRect(line.Part))->Fill;
        Device->SetModemStatus(0);
        ASSERT_TRUE(Settled([&](const TVaLineState& S) { return !(S.*line.Lamp); }));
        // After clearing, the lamp's fill must differ from its lit colour.
        EXPECT_NE(Painted().LampIn(Panel.PartRect(line.Part))->Fill, litColour);
    }
}

TEST_F(LinePanel, EachErrorKindCountsOncePerEvent)
{
    struct Report {
        std::uint32_t Errors;
        std::uint64_t Framing, Parity, Overruns;
    };
    // Running totals after each report.
    const Report reports[] = {{CE_FRAME, 1, 0, 0},
                              {CE_FRAME | CE_RXPARITY, 2, 1, 0},
                              {CE_OVERRUN, 2, 1, 1},
                              {CE_OVERRUN | CE_RXOVER, 2, 1, 2},
                              {CE_RXOVER | CE_FRAME | CE_RXPARITY, 3, 2, 3}};
    Port.Open();
    for (const Report& report : reports) {
        SCOPED_TRACE(report.Errors);
        Device->RaiseLineErrors(report.Errors);
        Device->SignalEvents(EV_ERR);
        ASSERT_TRUE(Settled([&](const TVaLineState& S) {
            return S.FramingErrors == report.Framing && S.ParityErrors == report.Parity && S.Overruns == report.Overruns;
        }));
    }
    const RecordingCanvas canvas = Painted();
    // Each counter cell draws its caption, then its number.
    EXPECT_EQ(canvas.TextsIn(Panel.PartRect(TVaLinePart::Framing)), (std::vector<std::string>{"Framing", "3"}));
    EXPECT_EQ(canvas.TextsIn(Panel.PartRect(TVaLinePart::Parity)), (std::vector<std::string>{"Parity", "2"}));
    EXPECT_EQ(canvas.TextsIn(Panel.PartRect(TVaLinePart::Overruns)), (std::vector<std::string>{"Overrun", "3"}));
}

TEST_F(LinePanel, ABreakCountsOnceThoughItComesAsEventAndAsLineError)
{
    Port.Open();
    // One notice with both EV_BREAK and CE_BREAK must give 1 break, and a later framing error
    // leaves it at 1.
    Device->RaiseLineErrors(CE_BREAK);
    Device->SignalEvents(EV_BREAK | EV_ERR);
    ASSERT_TRUE(Settled([](const TVaLineState& S) { return S.Breaks == 1; }));
    Device->RaiseLineErrors(CE_FRAME);
    Device->SignalEvents(EV_ERR);
    ASSERT_TRUE(Settled([](const TVaLineState& S) { return S.FramingErrors == 1; }));
    EXPECT_EQ(Panel.State().Breaks, 1u);
    EXPECT_EQ(Painted().TextsIn(Panel.PartRect(TVaLinePart::Breaks)), (std::vector<std::string>{"Breaks", "1"}));
    // A port that does not report breaks as events still has them counted.
    Port.Close();
    // ceBreak is no longer monitored. A CE_BREAK in an error notice alone brings the count to 2,
    // so the count also carries over close and reopen.
    Port.SetMonitorEvents({ceError, ceRxChar});
    Port.Open();
    Device->RaiseLineErrors(CE_BREAK);
    Device->SignalEvents(EV_ERR);
    ASSERT_TRUE(Settled([](const TVaLineState& S) { return S.Breaks == 2; }));
}

TEST_F(LinePanel, CountsTheBytesReceivedAndSentFromTheLastReset)
{
    RecordingClient client;
    Port.InsertClient(&client.Link);
    Port.Open();
    // "$GPGGA,1*00\r\n" is 13 bytes and "ping" is 4.
    Device->Receive("$GPGGA,1*00\r\n");
    ASSERT_TRUE(Port.WriteText("ping"));
    ASSERT_TRUE(Settled([](const TVaLineState& S) { return S.Received == 13 && S.Sent == 4; }));
    Panel.ResetCounters();
    Device->RaiseLineErrors(CE_FRAME);
    Device->SignalEvents(EV_ERR);
    ASSERT_TRUE(Settled([](const TVaLineState& S) { return S.FramingErrors == 1; }));
    // The reset also zeroes the error counts. Afterwards Received counts only "ab", so 2, and Sent
    // stays 0.
    Panel.ResetCounters();
    EXPECT_EQ(Panel.State().FramingErrors, 0u);
    Device->Receive("ab");
    ASSERT_TRUE(Settled([](const TVaLineState& S) { return S.Received == 2; }));
    EXPECT_EQ(Panel.State().Sent, 0u);
    EXPECT_EQ(Painted().TextsIn(Panel.PartRect(TVaLinePart::Received)), (std::vector<std::string>{"Received", "2"}));
    // The link is removed before the local client is destroyed, because the fixture's port
    // outlives it.
    Port.RemoveClient(&client.Link);
}

TEST_F(LinePanel, ShowingAnotherPortCountsItsBytesNotTheDifferenceToTheFirst)
{
    // Resetting after 1000 sent and then switching ports must show the new port's own 1 byte sent
    // and 0 received.
    Port.Open();
    ASSERT_TRUE(Port.WriteText(std::string(1000, 'x')));
    ASSERT_TRUE(Settled([](const TVaLineState& S) { return S.Sent == 1000; }));
    Panel.ResetCounters();
    Port.Close();
    SimulatedComm other(SimulatedPort::Create());
    other.SetMonitorEvents(panelEvents);
    Panel.SetComm(&other);
    other.Open();
    ASSERT_TRUE(other.WriteText("y"));
    ASSERT_TRUE(Settled([](const TVaLineState& S) { return S.Sent != 0; }));
    EXPECT_EQ(Panel.State().Sent, 1u);
    EXPECT_EQ(Panel.State().Received, 0u);
    other.Close();
    // The panel is pointed back at Port before the local `other` is destroyed at the end of the
    // test.
    Panel.SetComm(&Port);
}

TEST_F(LinePanel, ClicksSwitchDtrAndRtsOnTheDevice)
{
    Port.Open();
    // With no flow control set, opening leaves both lines low. Each click toggles one line and
    // sends exactly one escape.
    EXPECT_FALSE(Device->Snapshot().Dtr) << "flow control None lowers both";
    EXPECT_FALSE(Device->Snapshot().Rts);
    Click(TVaLinePart::Dtr);
    EXPECT_TRUE(Device->Snapshot().Dtr);
    EXPECT_TRUE(Panel.State().Dtr);
    Click(TVaLinePart::Rts);
    EXPECT_TRUE(Device->Snapshot().Rts);
    Click(TVaLinePart::Dtr);
    EXPECT_FALSE(Device->Snapshot().Dtr);
    EXPECT_FALSE(Panel.State().Dtr);
    EXPECT_TRUE(Panel.State().Rts);
    EXPECT_EQ(Escapes(), (std::vector<std::uint32_t>{SETDTR, SETRTS, CLRDTR}));
}

TEST_F(LinePanel, ALineTheFlowControlDrivesRefusesTheClickAndSaysWhy)
{
    struct Owned {
        TVaControlDtr Dtr;
        TVaControlRts Rts;
        TVaLinePart Refused;
        TVaLinePart Free;
        const char* Why;
    };
    // Each case gives one line to the flow control. Clicking that line sends nothing and shows the
    // reason both as a host hint and through Hint. The other line still sends one escape.
    const Owned cases[] = {
        {dtrDisabled, rtsHandshake, TVaLinePart::Rts, TVaLinePart::Dtr,
         "RTS is driven by the flow control (RTS handshake): it cannot be switched by hand"},
        {dtrDisabled, rtsToggle, TVaLinePart::Rts, TVaLinePart::Dtr,
         "RTS is driven by the flow control (RTS toggle): it cannot be switched by hand"},
        {dtrHandshake, rtsDisabled, TVaLinePart::Dtr, TVaLinePart::Rts,
         "DTR is driven by the flow control (DTR handshake): it cannot be switched by hand"}};
    for (const Owned& owned : cases) {
        SCOPED_TRACE(owned.Why);
        Port.FlowControl()->SetControlDtr(owned.Dtr);
        Port.FlowControl()->SetControlRts(owned.Rts);
        Port.Open();
        const auto before = Escapes();
        Click(owned.Refused);
        EXPECT_EQ(Escapes(), before) << "nothing sent";
        {
            std::lock_guard lock(Host.Mutex);
            ASSERT_FALSE(Host.Hints.empty());
            EXPECT_EQ(Host.Hints.back(), owned.Why);
        }
        EXPECT_EQ(HintOf(owned.Refused), owned.Why);
        EXPECT_TRUE(owned.Refused == TVaLinePart::Rts ? Panel.State().RtsOwned : Panel.State().DtrOwned);
        Click(owned.Free);
        EXPECT_EQ(Escapes().size(), before.size() + 1) << "the other line is still the user's";
        // The settings of the next case are changed while the port is closed and take effect at
        // the next Open.
        Port.Close();
    }
}

TEST_F(LinePanel, WithoutModemLinesTheLampsAreHollowAndClicksSendNothing)
{
    // Without modem lines, Open still succeeds. Clicks on DTR, RTS and Break send nothing, and all
    // six lamps are drawn hollow with the same hint.
    Device->SetModemLines(false);
    Port.Open();
    EXPECT_TRUE(Panel.State().Open);
    EXPECT_FALSE(Panel.State().ModemLines);
    for (TVaLinePart part : {TVaLinePart::Dtr, TVaLinePart::Rts, TVaLinePart::Break})
        Click(part);
    EXPECT_TRUE(Escapes().empty());
    const RecordingCanvas canvas = Painted();
    for (TVaLinePart lamp : {TVaLinePart::Cts, TVaLinePart::Dsr, TVaLinePart::Ring, TVaLinePart::Dcd, TVaLinePart::Dtr,
                             TVaLinePart::Rts}) {
        ASSERT_TRUE(canvas.LampIn(Panel.PartRect(lamp)));
        EXPECT_FALSE(canvas.LampIn(Panel.PartRect(lamp))->Filled);
        EXPECT_EQ(HintOf(lamp), "no modem lines on this device");
    }
}

// Clicks on a closed port are dropped, not saved for opening: no escapes follow Open and DTR stays
// low.
TEST_F(LinePanel, AClosedPortTakesNoClicks)
{
    for (TVaLinePart part : {TVaLinePart::Dtr, TVaLinePart::Rts, TVaLinePart::Break})
        Click(part);
    Port.Open();
    EXPECT_TRUE(Escapes().empty());
    EXPECT_FALSE(Panel.State().Dtr) << "no choice was kept from the clicks";
}

// Break is set on MouseDown and cleared on MouseUp, wherever the release lands.
TEST_F(LinePanel, BreakIsHeldWhileTheButtonIsPressed)
{
    Port.Open();
    const TVaRect button = Panel.PartRect(TVaLinePart::Break);
    Panel.MouseDown(button.Left + 2, button.Top + 2);
    EXPECT_TRUE(Device->Snapshot().Break);
    EXPECT_TRUE(Panel.State().BreakHeld);
    Panel.MouseUp(0, 0); // released away from the button
    EXPECT_FALSE(Device->Snapshot().Break);
    EXPECT_FALSE(Panel.State().BreakHeld);
}

// DTR raised by hand survives a reopen whose settings would lower it, while RTS follows
// rtsEnabled. Handing DTR to the handshake and then back to dtrDisabled drops the hand choice, so
// DTR ends low.
TEST_F(LinePanel, TheHandChoiceIsKeptOverReopeningWhileTheSettingsLeaveTheLineToTheUser)
{
    Port.Open();
    Click(TVaLinePart::Dtr);
    Port.Close();
    Port.FlowControl()->SetControlRts(rtsEnabled);
    Port.Open();
    EXPECT_TRUE(Device->Snapshot().Dtr) << "raised again after the settings lowered it";
    EXPECT_TRUE(Panel.State().Dtr);
    EXPECT_TRUE(Device->Snapshot().Rts) << "by the settings";
    Port.Close();
    // The handshake takes the line; given back, it follows the settings again.
    Port.FlowControl()->SetControlDtr(dtrHandshake);
    Port.Open();
    EXPECT_TRUE(Panel.State().DtrOwned);
    Port.Close();
    Port.FlowControl()->SetControlDtr(dtrDisabled);
    Port.Open();
    EXPECT_FALSE(Device->Snapshot().Dtr);
    EXPECT_FALSE(Panel.State().Dtr);
}

// A program changes a setting of the open port: the line settings are written again,
// which sets DTR and RTS as the flow control says.
struct SettingChange : NamedCase {
    // Applied to the open port. RtsOwned says whether the change hands RTS to the flow control.
    std::function<void(TVaCustomComm&)> Change;
    bool RtsOwned;
};

class LinePanelSettingChange : public LinePanel, public testing::WithParamInterface<SettingChange> {};

// Both lines are raised by hand before the change. DTR must stay raised, and the RTS lamp must
// match the device whichever way the change set it.
TEST_P(LinePanelSettingChange, KeepsTheHandChoicesOnTheLinesAndTheirLamps)
{
    Port.Open();
    Click(TVaLinePart::Dtr);
    Click(TVaLinePart::Rts);
    GetParam().Change(Port);
    EXPECT_TRUE(Device->Snapshot().Dtr) << "raised by hand";
    EXPECT_TRUE(Panel.State().Dtr);
    EXPECT_EQ(Panel.State().Rts, Device->Snapshot().Rts);
    EXPECT_EQ(Panel.State().RtsOwned, GetParam().RtsOwned);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LinePanelSettingChange,
    testing::Values(SettingChange{{"Baudrate"}, [](TVaCustomComm& P) { P.SetBaudrate(br9600); }, false},
                    SettingChange{{"Parity"}, [](TVaCustomComm& P) { P.SetParity(paEven); }, false},
                    SettingChange{{"RtsHandshake"},
                                  [](TVaCustomComm& P) { P.FlowControl()->SetControlRts(rtsHandshake); }, true}),
    CaseName());

TEST_F(LinePanel, AFailingSwitchRaisesAndChangesNothing)
{
    Port.Open();
    // A refused escape makes the click raise EVaCommError, and the panel's DTR stays off.
    Device->Refuse(SimulatedPort::Operation::EscapeFunction, EIO);
    EXPECT_THROW(Click(TVaLinePart::Dtr), EVaCommError);
    EXPECT_FALSE(Panel.State().Dtr);
}

TEST_F(LinePanel, AsksForAPaintOnlyWhenWhatItShowsChanged)
{
    Port.Open();
    Device->SetModemStatus(MS_CTS_ON);
    ASSERT_TRUE(Settled([](const TVaLineState& S) { return S.Cts; }));
    // Taken once CTS is lit. The two bare events with unchanged status must add no paints, and the
    // DSR change must add exactly one.
    const int paints = Host.Invalidates;
    // Events that change nothing shown: the same line state, no bytes.
    Device->SignalEvents(EV_CTS);
    Device->SignalEvents(EV_DSR);
    Device->SetModemStatus(MS_CTS_ON | MS_DSR_ON);
    ASSERT_TRUE(Settled([](const TVaLineState& S) { return S.Dsr; }));
    EXPECT_EQ(Host.Invalidates, paints + 1);
}

TEST_F(LinePanel, ABlockOfDataRedrawsTheByteCountAlone)
{
    RecordingClient client;
    Port.InsertClient(&client.Link);
    Port.Open();
    Device->Receive("$GPGGA,1*00\r\n");
    ASSERT_TRUE(Settled([](const TVaLineState& S) { return S.Received == 13; }));
    {
        std::lock_guard lock(Host.Mutex);
        Host.Rects.clear();
    }
    // Another 13 bytes bring Received from 13 to 26. Exactly one rectangle, the Received part,
    // must be asked for.
    Device->Receive("$GPRMC,2*00\r\n");
    ASSERT_TRUE(Settled([](const TVaLineState& S) { return S.Received == 26; }));
    {
        std::lock_guard lock(Host.Mutex);
        EXPECT_EQ(Host.Rects, std::vector<TVaRect>{Panel.PartRect(TVaLinePart::Received)});
    }
    // A paint of that part draws that part only.
    class PartCanvas : public RecordingCanvas {
    public:
        explicit PartCanvas(TVaRect Part) : FPart(Part) {}
        // Declines every part but Received. The paint therefore draws no lamps, only that cell's
        // caption and count.
        bool NeedsPaint(const TVaRect& Rect) const override { return Rect == FPart; }

    private:
        TVaRect FPart;
    } canvas(Panel.PartRect(TVaLinePart::Received));
    Panel.Paint(canvas);
    EXPECT_TRUE(canvas.Lamps.empty());
    EXPECT_EQ(canvas.Texts.size(), 2u);
    Port.RemoveClient(&client.Link);
}

// With SyncThreads False the notices come on the port's threads while the main
// thread draws and asks; for the thread checker.
TEST_F(LinePanel, TakesNoticesOnThePortsThreadsWhileDrawn)
{
    Port.Close();
    // The port is reopened with SyncThreads false, so notices arrive on the port's threads while
    // the main thread paints.
    Port.SetSyncThreads(false);
    Port.Open();
    // Twenty rounds of one byte each bring Sent to 20. The last round, i = 19, is odd, so CTS ends
    // set.
    for (int i = 0; i < 20; ++i) {
        Device->SetModemStatus(i % 2 ? MS_CTS_ON : 0);
        Device->RaiseLineErrors(CE_FRAME);
        Device->SignalEvents(EV_ERR);
        Port.WriteText("x");
        Painted();
    }
    ASSERT_TRUE(Settled([](const TVaLineState& S) { return S.Sent == 20 && S.FramingErrors >= 1 && S.Cts; }));
}

// ...and while the main thread lays the panel out anew and changes its host, as a
// view does when resized or let go; for the thread checker.
TEST_F(LinePanel, TakesNoticesOnThePortsThreadsWhileItsHostAndSizeChange)
{
    Port.Close();
    Port.SetSyncThreads(false);
    Port.Open();
    HostLog other;
    // Width alternates between 137 and 138. Every third round the host is removed; otherwise it
    // records into Host or `other` by parity. The last round, i = 199, leaves CTS set.
    for (int i = 0; i < 200; ++i) {
        Device->SetModemStatus(i % 2 ? MS_CTS_ON : 0);
        Panel.SetSize(137 + i % 2, 100);
        Panel.SetHost(i % 3 ? std::make_unique<RecordingHost>(i % 2 ? Host : other) : nullptr);
    }
    ASSERT_TRUE(Settled([](const TVaLineState& S) { return S.Cts; }));
    Panel.SetHost(std::make_unique<RecordingHost>(Host));
}

// How often the port's threads have woken up so far: their context switches. (Not
// every thread's: a sanitizer's runtime keeps one of its own that wakes on a timer.)
long PortThreadsWakeUps()
{
    long total = 0;
    // Sums the lines containing "ctxt_switches:", which covers both the voluntary and nonvoluntary
    // counts. Only threads whose name starts with VaComm or ModemLineWatch are counted, and
    // rfind(prefix, 0) == 0 is the starts-with test.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string name = ReadFile(task.path() / "comm");
        if (name.rfind("VaComm", 0) != 0 && name.rfind("ModemLineWatch", 0) != 0)
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.find("ctxt_switches:") != std::string::npos)
                total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

// The panel on a port that opens a pseudo-terminal through the device namespace.
class LinePanelOnAPseudoTerminal : public testing::Test {
protected:
    LinePanelOnAPseudoTerminal()
    {
        // COM7 is linked to the pty's slave as in the transmit fixture. No host is set, so the
        // panel only keeps state and paints.
        Devices.Link("COM7", Pty.SlavePath());
        Port.SetPortNum(7);
        Port.SetMonitorEvents(panelEvents);
        Panel.SetSize(137, 100);
        Panel.SetComm(&Port);
    }
    ~LinePanelOnAPseudoTerminal() override { Port.Close(); }

    ScopedDeviceDirectory Devices;
    PseudoTerminal Pty;
    TVaComm Port{nullptr};
    TVaLinePanel Panel{nullptr};
};

TEST_F(LinePanelOnAPseudoTerminal, AnIdleOpenPortWakesNoneOfItsThreads)
{
    RecordingClient client;
    Port.InsertClient(&client.Link);
    Port.Open();
    // "$GPGGA\r\n" is 8 bytes, so Received == 8 shows the data passed through before the quiet
    // period is measured.
    Pty.Send("$GPGGA\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Panel.State().Received == 8; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the threads go back to waiting
    // A thread that looks at the modem lines every 20 ms would wake some fifteen
    // times in 300 ms, however loaded the machine; a waiting one not at all.
    const long before = PortThreadsWakeUps();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // At most one wake-up across all port threads is allowed in the 300 ms.
    EXPECT_LE(PortThreadsWakeUps() - before, 1);
    Port.Close();
    Port.RemoveClient(&client.Link);
}

TEST_F(LinePanelOnAPseudoTerminal, HasHollowLampsAndSendsNothingWhenClicked)
{
    Port.Open();
    EXPECT_TRUE(Panel.State().Open);
    EXPECT_FALSE(Panel.State().ModemLines);
    // Switching DTR on a pseudo-terminal fails: a click that sent it would raise.
    for (TVaLinePart part : {TVaLinePart::Dtr, TVaLinePart::Rts}) {
        const TVaRect rect = Panel.PartRect(part);
        EXPECT_NO_THROW(Panel.MouseDown(rect.Left + 2, rect.Top + 2));
        EXPECT_NO_THROW(Panel.MouseUp(rect.Left + 2, rect.Top + 2));
        EXPECT_EQ(Panel.Hint(rect.Left + 2, rect.Top + 2), "no modem lines on this device");
    }
    EXPECT_THROW(Port.SetDTR(true), EVaCommError);
}

TEST_F(LinePanelOnAPseudoTerminal, ShowsTheDeviceGoneUntilThePortOpensAgain)
{
    // True only if all six lamps were drawn and none is filled.
    const auto lampsAreHollow = [](const RecordingCanvas& Canvas, const TVaLinePanel& Shown) {
        for (TVaLinePart lamp : {TVaLinePart::Cts, TVaLinePart::Dsr, TVaLinePart::Ring, TVaLinePart::Dcd,
                                 TVaLinePart::Dtr, TVaLinePart::Rts}) {
            const RecordingCanvas::Lamp* drawn = Canvas.LampIn(Shown.PartRect(lamp));
            if (!drawn || drawn->Filled)
                return false;
        }
        return true;
    };
    const TVaRect button = Panel.PartRect(TVaLinePart::Break);
    Port.Open();
    // Hanging up the pty makes the panel report DeviceGone. The Break button then shows "device
    // gone", and every lamp is hollow.
    Pty.HangUp();
    ASSERT_TRUE(WaitUntil([&] { return Panel.State().DeviceGone; }));
    RecordingCanvas gone;
    Panel.Paint(gone);
    EXPECT_EQ(gone.TextsIn(button), std::vector<std::string>{"device gone"});
    EXPECT_TRUE(lampsAreHollow(gone, Panel));
    EXPECT_EQ(Panel.Hint(button.Left + 2, button.Top + 2), "device gone: it went away while the port was open");

    // Closed while it waits for the device, as the main window's keeper does.
    Port.Close();
    // DeviceGone survives Close. Only reopening on a device newly linked to COM7 clears it, and
    // the Break button shows "Break" again.
    EXPECT_TRUE(Panel.State().DeviceGone);
    PseudoTerminal back;
    Devices.Link("COM7", back.SlavePath());
    Port.Open();
    EXPECT_FALSE(Panel.State().DeviceGone);
    RecordingCanvas again;
    Panel.Paint(again);
    EXPECT_EQ(again.TextsIn(button), std::vector<std::string>{"Break"});
}

} // namespace
