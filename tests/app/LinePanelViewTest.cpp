// The line panel on screen: in the main window between "COM Select" and the logo, on
// a pseudo-terminal through "COM Select", and in a view of its own fed by the
// simulated device (clicks, tool tips, failures, the paint rate).
#include "app/GraphicControlView.h"
#include "app/Unit1.h"
#include "comm/VaLinePanel.h"
#include "platform/gui/Application.h"
#include "platform/serial/SerialConstants.h"

#include "../comm/CommTestSupport.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"
#include "UserMouse.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace testing_support;
using serial::SimulatedPort;

namespace {

QPoint CenterOf(const TVaLinePanel& Panel, TVaLinePart Part)
{
    const TVaRect rect = Panel.PartRect(Part);
    // Integer midpoint of the part's rectangle, e.g. left 10 and right 31 give x 20.
    return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2};
}

// The middle of a part's lamp: a few pixels in from the left of its cell.
QPoint LampOf(const TVaLinePanel& Panel, TVaLinePart Part)
{
    const TVaRect rect = Panel.PartRect(Part);
    return {rect.Left + 5, (rect.Top + rect.Bottom) / 2};
}

// Message boxes are recorded and answered OK, and any modal form is answered mrCancel without
// showing, so nothing waits on a user.
class MainWindowPanel : public testing::Test {
protected:
    MainWindowPanel()
    {
        Application->MessageBoxHook = [this](const std::string& Text, const std::string&, unsigned) {
            Boxes.push_back(Text);
            return IDOK;
        };
        Application->ModalFormHook = [](TForm&) { return mrCancel; };
        Form = std::make_unique<TForm1>(nullptr);
        Form->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form->Widget()));
    }
    ~MainWindowPanel() override
    {
        // The window goes before the hooks are cleared, so a box raised while it closes still
        // reaches the hook.
        Form.reset();
        Application->MessageBoxHook = nullptr;
        Application->ModalFormHook = nullptr;
    }

    void PressComSelect() { QTest::mouseClick(Form->Button1->Widget(), Qt::LeftButton); }
    QWidget* PanelWidget() const { return Form->LinePanelView1->Widget(); }

    ScopedDeviceDirectory Devices;
    std::vector<std::string> Boxes;
    std::unique_ptr<TForm1> Form;
};

TEST_F(MainWindowPanel, SitsBetweenComSelectAndTheLogoAndShowsThePort)
{
    // The panel fills y 175 to 275, with COM Select ending above and the logo starting below it.
    EXPECT_EQ(PanelWidget()->geometry(), QRect(8, 175, 137, 100));
    EXPECT_TRUE(PanelWidget()->isVisible());
    EXPECT_LE(Form->Button1->Widget()->geometry().bottom(), 175);
    EXPECT_GE(Form->Image1->Widget()->geometry().top(), 275);
    // The view, the panel and the port are wired both ways: the panel reads the port, and the port
    // reports to the panel.
    EXPECT_EQ(Form->LinePanelView1->Control(), Form->LinePanel1);
    EXPECT_EQ(Form->LinePanel1->Comm(), Form->VaComm1);
    EXPECT_EQ(Form->VaComm1->Display(), Form->LinePanel1);
    EXPECT_EQ(Form->LinePanel1->Width(), 137);
    EXPECT_FALSE(Form->LinePanel1->State().Open);
}

TEST_F(MainWindowPanel, OnAPseudoTerminalTheLampsAreHollowAndAClickSendsNothing)
{
    ExceptionRecorder recorder;
    PseudoTerminal pty;
    Devices.Link("COM7", pty.SlavePath());
    PressComSelect();
    ASSERT_TRUE(Form->VaComm1->Active());
    const TVaLinePanel& panel = *Form->LinePanel1;
    EXPECT_TRUE(panel.State().Open);
    // A pseudo-terminal has no modem lines, so the panel marks them unavailable.
    EXPECT_FALSE(panel.State().ModemLines);
    for (TVaLinePart part : {TVaLinePart::Dtr, TVaLinePart::Rts})
        UserClicksAt(PanelWidget(), Qt::LeftButton, CenterOf(panel, part));
    EXPECT_TRUE(recorder.Messages().empty()) << "switching a pseudo-terminal's DTR would fail";
    EXPECT_TRUE(Boxes.empty());
    const QPoint cts = LampOf(panel, TVaLinePart::Cts);
    // Hovering a lamp explains why it is hollow.
    EXPECT_EQ(panel.Hint(cts.x(), cts.y()), "no modem lines on this device");
    // Hollow: the middle of the lamp shows the window's background.
    const QImage shown = PanelWidget()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(cts), Form->Widget()->palette().color(QPalette::Window));
}

TEST_F(MainWindowPanel, CountsWhatArrivesAndItsMenuResetsTheCounters)
{
    PseudoTerminal pty;
    Devices.Link("COM7", pty.SlavePath());
    PressComSelect();
    ASSERT_TRUE(Form->VaComm1->Active());
    pty.Send("$GPGGA,,,,,,0,,,,M,,M,,*66\r\n");
    // 28 is the sentence's length with its CR LF.
    ASSERT_TRUE(WaitUntil([&] { return Form->LinePanel1->State().Received == 28; }));
    // The right button brings up the panel's own menu (the platform's menus are
    // tested on their own); its one item resets the counters.
    TPopupMenu* menu = Form->LinePanelView1->PopupMenu();
    ASSERT_EQ(menu, Form->LinePanelMenu1);
    ASSERT_EQ(menu->Count(), 1);
    EXPECT_EQ(menu->Items(0)->Caption(), "Reset counters");
    menu->Items(0)->Click();
    // The menu item resets the received count to zero.
    EXPECT_EQ(Form->LinePanel1->State().Received, 0u);
}

// A line panel in a view on a window of its own, fed by the simulated device.
class PanelView : public testing::Test {
protected:
    PanelView()
    {
        // The monitored events are chosen before Open so that breaks, line changes and errors
        // reach the panel.
        Port.SetMonitorEvents({ceBreak, ceCts, ceDsr, ceError, ceRing, ceRlsd, ceRxChar, ceTxEmpty});
        View.SetParent(&Window);
        View.SetBounds(0, 0, 137, 100);
        View.SetControl(&Panel);
        Panel.SetComm(&Port);
        Window.Show();
    }
    ~PanelView() override { Port.Close(); }

    QWidget* Shown() const { return View.Widget(); }
    void Click(TVaLinePart Part) { UserClicksAt(Shown(), Qt::LeftButton, CenterOf(Panel, Part)); }
    // Waits until what the panel shows has reached the screen.
    bool Painted(int After) { return QTest::qWaitFor([&] { return View.PaintCount() > After; }, 20000); }

    // Declaration order matters: Device is created before Port, which is built from it.
    std::shared_ptr<SimulatedPort> Device = SimulatedPort::Create();
    SimulatedComm Port{Device};
    TForm Window{nullptr};
    GraphicControlView View{nullptr};
    TVaLinePanel Panel{nullptr};
};

TEST_F(PanelView, ALitLampAndTheCountsReachTheScreen)
{
    Port.Open();
    const int paints = View.PaintCount();
    Device->SetModemStatus(MS_CTS_ON);
    ASSERT_TRUE(WaitUntil([&] { return Panel.State().Cts; }));
    ASSERT_TRUE(Painted(paints));
    const QColor lamp = Shown()->grab().toImage().pixelColor(LampOf(Panel, TVaLinePart::Cts));
    // A lit CTS lamp is mostly green, with little red.
    EXPECT_GT(lamp.green(), 150);
    EXPECT_LT(lamp.red(), 60);
}

TEST_F(PanelView, ClicksSwitchTheLinesAndARefusedOneSaysWhyInATip)
{
    // Under RTS handshake the flow control drives RTS, so a hand switch must be refused.
    Port.FlowControl()->SetControlRts(rtsHandshake);
    Port.Open();
    Click(TVaLinePart::Dtr);
    EXPECT_TRUE(Device->Snapshot().Dtr);
    const auto escapes = Device->Snapshot().Escapes;
    Click(TVaLinePart::Rts);
    // The refused RTS click sends no escape function to the device; the tool tip gives the reason
    // instead.
    EXPECT_EQ(Device->Snapshot().Escapes, escapes);
    EXPECT_EQ(QToolTip::text().toStdString(),
              "RTS is driven by the flow control (RTS handshake): it cannot be switched by hand");
}

TEST_F(PanelView, AFailingClickGoesToTheCentralHandler)
{
    ExceptionRecorder recorder;
    Port.Open();
    // The device fails the next escape function with EIO, so the DTR click fails inside the view.
    Device->Refuse(SimulatedPort::Operation::EscapeFunction, EIO);
    Click(TVaLinePart::Dtr);
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_NE(recorder.Messages()[0].find("Input/output error"), std::string::npos) << recorder.Messages()[0];
    // The central handler receives the error once, with the view as sender and the system's text
    // for EIO.
    EXPECT_EQ(recorder.Entries()[0].Sender, &View);
}

TEST_F(PanelView, PaintsAtMostTenTimesASecondAndNotAtAllWhileNothingChanges)
{
    Port.Open();
    // Waiting for the first paint keeps it out of the count taken below.
    ASSERT_TRUE(Painted(0));
    const int before = View.PaintCount();
    QElapsedTimer clock;
    clock.start();
    // A line that changes far faster than the panel paints.
    for (int i = 0; clock.elapsed() < 400; ++i) {
        Device->SetModemStatus(i % 2 ? MS_CTS_ON : 0);
        QCoreApplication::processEvents();
    }
    Device->SetModemStatus(MS_DSR_ON);
    // Waits until the last change is in the state and no frame is still waiting to be painted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel.State().Dsr && !View.FramePending(); }, 20000));
    const int painted = View.PaintCount() - before;
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(painted, 1);
    // At most one paint per 100 ms plus two of slack: 450 ms allows 6 paints.
    EXPECT_LE(painted, elapsed / 100 + 2) << painted << " paints in " << elapsed << " ms";
    // Quiet now: nothing more is painted.
    const int settled = View.PaintCount();
    // With no change for 300 ms, no further paint may happen.
    QTest::qWait(300);
    EXPECT_EQ(View.PaintCount(), settled);
}

} // namespace
