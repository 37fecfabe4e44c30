/*
 * Drives the main window through gtest fixtures that replace the application's message-box and
 * modal-form hooks, so each test records every box shown and answers the configuration dialog
 * through the User callback. Tests check the stored layout, component order, fonts and port
 * settings, then press COM Select against pseudo-terminals linked as COM names in a scoped device
 * directory, and read the resulting settings back from the far side of each pseudo-terminal. A
 * derived fixture opens COM7 while it is built, for tests of data flowing in both directions. The
 * last tests exercise the message box and the application's run loop on their own.
 */
#include "app/Unit1.h"
#include "platform/gui/Application.h"

#include "GuiUser.h"
#include "KernelTermios.h"
#include "NamedCase.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <termios.h>

#include <functional>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

// One message box as the hook received it; Flags holds the MB_ constants passed in, for example
// MB_OK.
struct ShownBox {
    std::string Text;
    std::string Caption;
    unsigned Flags;
};

// The main window as the program builds it, with message boxes answered by the test
// and the configuration dialog by User (Cancel while it is empty).
class MainWindow : public testing::Test {
protected:
    MainWindow()
    {
        // Each box is recorded and answered with IDOK at once, so no test waits on a real modal
        // box.
        Application->MessageBoxHook = [this](const std::string& Text, const std::string& Caption, unsigned Flags) {
            Boxes.push_back({Text, Caption, Flags});
            return IDOK;
        };
        // Counts every modal form shown; any form other than the configuration dialog fails the
        // test and is cancelled.
        Application->ModalFormHook = [this](TForm& Shown) -> TModalResult {
            ++Dialogs;
            auto* form = dynamic_cast<TVaConfigForm*>(&Shown);
            if (!form) {
                ADD_FAILURE() << "not the configuration dialog";
                return mrCancel;
            }
            // With User empty the dialog is cancelled; a User that clicks a dialog button itself
            // returns mrNone, as PressOk does.
            return User ? User(*form) : mrCancel;
        };
        // The form is created only after both hooks are set, so anything it shows while being
        // built already goes through them.
        Form = std::make_unique<TForm1>(nullptr);
        Form->Show();
    }
    ~MainWindow() override
    {
        // The form goes first, while the hooks still record, so a box raised as it closes the port
        // lands in Boxes rather than in a real modal box.
        Form.reset();
        Application->MessageBoxHook = nullptr;
        Application->ModalFormHook = nullptr;
    }

    // A real mouse click on the button's widget, so the handler runs as it does for a user.
    void PressComSelect() { QTest::mouseClick(Form->Button1->Widget(), Qt::LeftButton); }

    // Declared before Form, so it is destroyed after it, since members are destroyed in reverse
    // order; links stay valid while the form closes its port.
    ScopedDeviceDirectory Devices;
    std::vector<ShownBox> Boxes;
    // Answers the configuration dialog each time it shows; empty means Cancel.
    std::function<TModalResult(TVaConfigForm&)> User;
    int Dialogs = 0;
    std::unique_ptr<TForm1> Form;
};

TEST_F(MainWindow, ShowsItsStoredDescription)
{
    EXPECT_TRUE(Form->Widget()->isVisible());
    EXPECT_EQ(Form->Caption(), "Talmorin Terminal");
    // The bar's width depends on the widget style, so it is read at run time; 2 more pixels are
    // added beside it.
    const int bar = Form->VaTerminal1->ScrollBar().BarWidth() + 2;
    EXPECT_EQ(Form->ClientWidth(), 734 + bar) << "widened by the scroll bar beside the pane";
    EXPECT_EQ(Form->ClientHeight(), 365);
    EXPECT_EQ(Form->Label3->Caption(), "NMEA0183 - Test");
    EXPECT_EQ(Form->Label2->Caption(), "Talmorin AG, Germany");
    EXPECT_FALSE(Form->Label1->Caption().empty());
    EXPECT_EQ(Form->Button1->Caption(), "COM Select");
    EXPECT_EQ(Form->Button1->Widget()->geometry(), QRect(8, 86, 137, 84));
    EXPECT_EQ(Form->Image1->Widget()->geometry(), QRect(8, 280, 137, 41));
    EXPECT_EQ(Form->Image1->Picture().size(), QSize(134, 40));
    EXPECT_FALSE(Form->Widget()->windowIcon().isNull());
    EXPECT_EQ(Form->Label3->Widget()->pos(), QPoint(8, 16));
}

TEST_F(MainWindow, CreatesItsComponentsInStoredOrder)
{
    std::vector<std::string> names;
    // Components are listed in the order the form created them, fifteen in all.
    for (int i = 0; i < Form->ComponentCount(); ++i)
        names.push_back(Form->Components(i)->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Image1", "Label1", "Label2", "Label3", "VaTerminal1", "Button1", "VaComm1",
                                              "VaTTYEmulation1", "VaConfigDialog1", "PopupMenu1",
                                              "SaveDialog1", "LinePanel1", "LinePanelMenu1", "LinePanelView1",
                                              "SessionDialog1"}));
    // The configuration dialog works on the window's own port object.
    EXPECT_EQ(Form->VaConfigDialog1->Comm(), Form->VaComm1);
}

TEST_F(MainWindow, StoredFontNamesResolveToInstalledFaces)
{
    // A negative height gives the character height in pixels, which the resolved font reports as a
    // pixel size of 16.
    EXPECT_EQ(Form->Label3->Font().Name(), "Tahoma");
    EXPECT_EQ(Form->Label3->Font().Height(), -16);
    const QFontInfo heading(Form->Label3->Widget()->font());
    // Only asks that the face resolves to an installed family, not to Tahoma itself, since font
    // substitution may pick another one.
    EXPECT_TRUE(QFontDatabase::families().contains(heading.family())) << heading.family().toStdString();
    EXPECT_EQ(heading.pixelSize(), 16);
    const QFontInfo body(Form->Label2->Widget()->font());
    EXPECT_EQ(body.pixelSize(), 11);
}

TEST_F(MainWindow, ThePortStartsClosedWithItsStoredSettings)
{
    TVaComm* port = Form->VaComm1;
    EXPECT_FALSE(port->Active());
    EXPECT_FALSE(port->AutoOpen());
    EXPECT_EQ(port->Baudrate(), br38400);
    EXPECT_EQ(port->PortNum(), 7u);
    // Port number 7 gives the device name COM7, which the tests link to pseudo-terminals.
    EXPECT_EQ(port->GetDevicePath(), "COM7");
    EXPECT_EQ(port->Parity(), paNone);
    EXPECT_EQ(port->Databits(), db8);
    EXPECT_EQ(port->Stopbits(), sb1);
    EXPECT_EQ(port->FlowControl()->ControlDtr(), dtrDisabled);
    EXPECT_EQ(port->FlowControl()->ControlRts(), rtsDisabled);
    EXPECT_FALSE(port->FlowControl()->XonXoffIn());
    EXPECT_FALSE(port->FlowControl()->OutCtsFlow());
}

TEST_F(MainWindow, ComSelectWithoutADeviceSaysItCouldNotOpen)
{
    // Nothing is linked as COM7 here, so the open fails: exactly one error box, and the port stays
    // closed.
    PressComSelect();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Could not open COM-Port");
    EXPECT_EQ(Boxes[0].Caption, "Error");
    EXPECT_EQ(Boxes[0].Flags, MB_OK);
    EXPECT_FALSE(Form->VaComm1->Active());
}

TEST_F(MainWindow, ComSelectOpensTheLinkedDeviceAndReopensIt)
{
    PseudoTerminal pty;
    PressComSelect();
    // After the link, the count stays at 1 through two more presses, so neither later press fails.
    ASSERT_EQ(Boxes.size(), 1u) << "nothing linked yet";
    Devices.Link("COM7", pty.SlavePath());
    PressComSelect();
    EXPECT_EQ(Boxes.size(), 1u);
    ASSERT_TRUE(Form->VaComm1->Active());
    EXPECT_EQ(Form->VaComm1->Handle()->Path(), pty.SlavePath());
    PressComSelect(); // closes, then opens again with the same settings
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Form->VaComm1->Active());
}

TEST_F(MainWindow, AFailureBeforeTheOpenGoesToTheCentralHandler)
{
    PseudoTerminal pty;
    Devices.Link("COM7", pty.SlavePath());
    PressComSelect();
    ASSERT_TRUE(Form->VaComm1->Active());
    // Created after the first open, so only what happens on the second press is collected.
    ExceptionRecorder recorder;
    // The throwing close handler stops the second press before any reopening, so no open-failure
    // box follows.
    Form->VaComm1->OnClose = [](TObject*) { throw Exception("close failed"); };
    PressComSelect();
    EXPECT_EQ(recorder.Messages(), (std::vector<std::string>{"close failed"}));
    EXPECT_TRUE(Boxes.empty()) << "not the open failure's message";
}

TEST_F(MainWindow, ClosingWithThePortOpenEndsQuietly)
{
    PseudoTerminal pty;
    Devices.Link("COM7", pty.SlavePath());
    PressComSelect();
    ASSERT_TRUE(Form->VaComm1->Active());
    // Leaves data waiting on the port while the form is destroyed.
    pty.Send("$GPGGA,,,,,,0,,,,M,,M,,*66\r\n");
    Form.reset();
    EXPECT_TRUE(Boxes.empty());
    // A fresh port on number 7 opens only if the destroyed form gave the pseudo-terminal back.
    TVaComm next(nullptr);
    next.SetPortNum(7);
    next.Open(); // the device was released
    EXPECT_TRUE(next.Active());
}

TModalResult PressOk(TVaConfigForm& Dialog)
{
    // Clicks OK and returns mrNone, leaving the dialog's result to the button.
    UserClicks(Dialog.Button1);
    return mrNone;
}

TEST_F(MainWindow, ComSelectShowsTheDialogOnThePortsStoredSettingsWithThePortClosed)
{
    PseudoTerminal pty;
    Devices.Link("COM7", pty.SlavePath());
    // The dialog shows on this press too and is cancelled by the empty User, yet the port opens
    // with its stored settings.
    PressComSelect();
    ASSERT_TRUE(Form->VaComm1->Active());
    User = [this](TVaConfigForm& Dialog) {
        EXPECT_FALSE(Form->VaComm1->Active()) << "closed while the dialog shows";
        EXPECT_TRUE(Dialog.Widget()->isVisible());
        EXPECT_EQ(Dialog.Caption(), "COM port configuration");
        // The dialog's own tests check every control against these settings.
        EXPECT_EQ(Dialog.COMPORTS->Text(), "COM7");
        EXPECT_EQ(Dialog.BAUDRATES->Text(), "38400");
        return mrCancel;
    };
    PressComSelect();
    // One dialog for each of the two presses.
    EXPECT_EQ(Dialogs, 2);
    EXPECT_TRUE(Form->VaComm1->Active());
}

// Rate is the text of a baud-rate entry; Check gets the settings from tcgetattr and from
// ReadKernelTermios, the latter for rates with no B constant.
struct Choice : testing_support::NamedCase {
    const char* Rate;
    const char* UserRate; // typed when Rate is "user"
    int Stopbits;         // entries of the dialog's groups
    int Flow;
    std::function<void(const termios&, const KernelTermios&)> Check;
};

class MainWindowChoice : public MainWindow, public testing::WithParamInterface<Choice> {};

// The settings reach the device: the far side of the pseudo-terminal reads them.
TEST_P(MainWindowChoice, OkOpensTheChosenLinkedDeviceWithTheChosenSettings)
{
    // COM4 must open rather than the stored COM7, so both names lead to a pseudo-terminal.
    PseudoTerminal stored, chosen;
    Devices.Link("COM7", stored.SlavePath());
    Devices.Link("COM4", chosen.SlavePath());
    // GetParam is static in WithParamInterface, so the lambda needs no capture.
    User = [](TVaConfigForm& Dialog) {
        UserChooses(Dialog.COMPORTS, "COM4");
        UserChooses(Dialog.BAUDRATES, GetParam().Rate);
        if (GetParam().UserRate)
            UserTypes(Dialog.USERBAUDRATE, GetParam().UserRate);
        UserChooses(Dialog.STOPBITS, GetParam().Stopbits);
        UserChooses(Dialog.FLOWSETTING, GetParam().Flow);
        return PressOk(Dialog);
    };
    PressComSelect();
    EXPECT_TRUE(Boxes.empty());
    ASSERT_TRUE(Form->VaComm1->Active());
    EXPECT_EQ(Form->VaComm1->PortNum(), 4u);
    EXPECT_EQ(Form->VaComm1->Handle()->Path(), chosen.SlavePath());
    // The slave side shares its terminal settings with the port's handle, so they show here what
    // the port applied.
    termios settings{};
    ASSERT_EQ(tcgetattr(chosen.SlaveFd(), &settings), 0);
    GetParam().Check(settings, ReadKernelTermios(chosen.SlaveFd()));
}

// Stop-bit entry 2 gives CSTOPB and entry 0 does not; flow entry 2 gives XON/XOFF in both
// directions, while entries 0 and 1 set neither XON/XOFF nor CRTSCTS; 250000 has no B constant and
// is checked through KernelTermios.
INSTANTIATE_TEST_SUITE_P(
    Settings, MainWindowChoice,
    testing::Values(Choice{"Rate115200TwoStopBitsXonXoff", "115200", nullptr, 2, 2,
                           [](const termios& t, const KernelTermios&) {
                               EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
                               EXPECT_TRUE(t.c_cflag & CSTOPB);
                               EXPECT_TRUE(t.c_iflag & IXON);
                               EXPECT_TRUE(t.c_iflag & IXOFF);
                               EXPECT_FALSE(t.c_cflag & CRTSCTS);
                           }},
                    Choice{"UserRate250000OneStopBitNoFlow", "user", "250000", 0, 0,
                           [](const termios& t, const KernelTermios& k) {
                               EXPECT_EQ(k.OutputSpeed, 250000u);
                               EXPECT_FALSE(t.c_cflag & CSTOPB);
                               EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
                           }},
                    Choice{"Rate4800DtrRtsIsNoHandshake", "4800", nullptr, 0, 1,
                           [](const termios& t, const KernelTermios&) {
                               EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B4800));
                               EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
                               EXPECT_FALSE(t.c_cflag & CRTSCTS);
                           }}),
    testing_support::CaseName());

TEST_F(MainWindow, CancelOnAnOpenPortReopensItWithUnchangedSettings)
{
    PseudoTerminal pty;
    Devices.Link("COM7", pty.SlavePath());
    // Counted through the port's events: the first press opens once, and the second closes once
    // and opens once more.
    int opens = 0, closes = 0;
    Form->VaComm1->OnOpen = [&](TObject*) { ++opens; };
    Form->VaComm1->OnClose = [&](TObject*) { ++closes; };
    User = [](TVaConfigForm& Dialog) {
        UserChooses(Dialog.BAUDRATES, "4800");
        UserChooses(Dialog.FLOWSETTING, 2);
        return PressOk(Dialog);
    };
    // This press stores 4800 and flow entry 2, which the later checks expect to survive the
    // cancel.
    PressComSelect();
    ASSERT_TRUE(Form->VaComm1->Active());
    termios before{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &before), 0);

    // Changes every setting, then presses Button2 instead of OK, so none of the changes may reach
    // the port.
    User = [](TVaConfigForm& Dialog) {
        UserChooses(Dialog.BAUDRATES, "9600");
        UserChooses(Dialog.FLOWSETTING, 0);
        UserChooses(Dialog.STOPBITS, 2);
        UserClicks(Dialog.Button2);
        return mrNone;
    };
    PressComSelect();
    EXPECT_TRUE(Boxes.empty());
    ASSERT_TRUE(Form->VaComm1->Active());
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Form->VaComm1->Baudrate(), br4800);
    EXPECT_TRUE(Form->VaComm1->FlowControl()->XonXoffIn());
    termios after{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &after), 0);
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B4800));
    // Whole flag words are compared, so any stop-bit or flow change would show.
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(MainWindow, ANameWithoutADeviceFailsWithItsReasonOnStandardErrorThenAGoodOneOpens)
{
    PseudoTerminal pty;
    Devices.Link("COM7", pty.SlavePath());
    // COM3 names a path with no device behind it.
    Devices.Link("COM3", "/dev/pts/nowhere");
    User = [](TVaConfigForm& Dialog) {
        UserChooses(Dialog.COMPORTS, "COM3");
        return PressOk(Dialog);
    };
    // Captures what the failure writes to standard error during the press.
    testing::internal::CaptureStderr();
    PressComSelect();
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Could not open COM-Port");
    EXPECT_EQ(Boxes[0].Caption, "Error");
    EXPECT_FALSE(Form->VaComm1->Active());
    EXPECT_NE(errors.find("could not open COM3 (/dev/pts/nowhere): Specified device not found (COM3).\n"),
              std::string::npos)
        << errors;

    User = [](TVaConfigForm& Dialog) {
        // The failed choice stays in the port's settings, so the next dialog opens on COM3.
        EXPECT_EQ(Dialog.COMPORTS->Text(), "COM3") << "the dialog starts from the port's settings";
        UserChooses(Dialog.COMPORTS, "COM7");
        return PressOk(Dialog);
    };
    PressComSelect();
    EXPECT_EQ(Boxes.size(), 1u);
    ASSERT_TRUE(Form->VaComm1->Active());
    EXPECT_EQ(Form->VaComm1->Handle()->Path(), pty.SlavePath());
}

TEST_F(MainWindow, AFailureOfTheDialogGoesToTheCentralHandlerAndNothingOpens)
{
    PseudoTerminal pty;
    Devices.Link("COM7", pty.SlavePath());
    ExceptionRecorder recorder;
    // With no port assigned, the dialog fails before it shows: Dialogs stays 0 and no open is
    // tried.
    Form->VaConfigDialog1->SetComm(nullptr);
    PressComSelect();
    EXPECT_EQ(recorder.Messages(), (std::vector<std::string>{"No TVaComm instance assigned."}));
    EXPECT_EQ(Dialogs, 0);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_FALSE(Form->VaComm1->Active());
}

TEST_F(MainWindow, TheTerminalPaneHasItsStoredPlaceAndSettings)
{
    TVaTerminal* terminal = Form->VaTerminal1;
    // 574 is 82 columns of 7 pixels, 350 is 25 rows of 14, and the bar with its 2 pixels is added
    // as for the window.
    const int bar = terminal->ScrollBar().BarWidth() + 2;
    EXPECT_EQ(terminal->Widget()->geometry(), QRect(151, 8, 574 + bar, 350)) << "82 x 25 cells of 7 x 14 and the bar";
    EXPECT_EQ(terminal->Columns(), 82);
    EXPECT_EQ(terminal->Rows(), 25);
    EXPECT_EQ(terminal->CharWidth(), 7);
    EXPECT_EQ(terminal->LineHeight(), 14);
    EXPECT_EQ(terminal->Font().Name(), "Terminal");
    EXPECT_EQ(terminal->Font().Color(), clWhite);
    EXPECT_EQ(terminal->Color(), clBlack);
    EXPECT_EQ(terminal->CursorType(), crsBlock);
    EXPECT_EQ(terminal->BlinkTime(), 200);
    EXPECT_FALSE(terminal->WantAllKeys());
    EXPECT_FALSE(terminal->LocalEcho());
    EXPECT_EQ(terminal->Comm(), Form->VaComm1);
    EXPECT_EQ(terminal->Emulation(), Form->VaTTYEmulation1);
    EXPECT_EQ(Form->VaTTYEmulation1->Terminal(), terminal);
    EXPECT_TRUE(terminal->ScrollBack());
    EXPECT_TRUE(terminal->ScrollBar().Visible());
    EXPECT_EQ(terminal->ScrollBackRows(), 10000);
    EXPECT_TRUE(terminal->AnchorView());
    EXPECT_TRUE(terminal->ViewKeys());
    EXPECT_FALSE(terminal->Paused());
}

TEST_F(MainWindow, WhileTextStreamsThePortHandsOverOncePerFrameOfThePane)
{
    // While text streams the pane draws at the longer frame time, and the port gathers incoming
    // bytes over the same interval.
    EXPECT_GT(Form->VaTerminal1->StreamFrameTime(), Form->VaTerminal1->FrameTime());
    EXPECT_EQ(Form->VaComm1->GatherInterval(), Form->VaTerminal1->StreamFrameTime());
}

TEST_F(MainWindow, TabGoesFromTheTerminalToComSelect)
{
    // The window must be active before focus and key events reach the terminal's widget.
    Form->Widget()->activateWindow();
    QApplication::setActiveWindow(Form->Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form->Widget()));
    Form->VaTerminal1->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->VaTerminal1->Focused(); }));
    QTest::keyClick(Form->VaTerminal1->Widget(), Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form->Button1->Widget()->hasFocus(); }));
}

// The far side of the port the window opens: what it sends shows in the pane, what
// the user types reaches it.
class MainWindowOnPort : public MainWindow {
protected:
    // Far is linked before the press; the empty User cancels the dialog, and the port opens on
    // COM7 with its stored settings.
    MainWindowOnPort()
    {
        Devices.Link("COM7", Far.SlavePath());
        PressComSelect();
    }

    // Polls Far for up to 20 seconds until Count bytes came; on time-out it returns the shorter
    // text, so the caller's comparison fails.
    std::string Received(std::size_t Count)
    {
        std::string received;
        (void)QTest::qWaitFor(
            [&] {
                Far.ReceiveWaiting(received, Count);
                return received.size() >= Count;
            },
            20000);
        return received;
    }

    PseudoTerminal Far;
};

TEST_F(MainWindowOnPort, ReceivedNmeaShowsInThePane)
{
    ASSERT_TRUE(Form->VaComm1->Active());
    // A whole sentence and the start of the next one: the caret stops after "$GPRMC", at column 6.
    Far.Send("$GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,*76\r\n$GPRMC");
    TVaTerminal* terminal = Form->VaTerminal1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal->CaretX() == 6; }, 20000));
    std::string line;
    for (const TVaTerminalChar& cell : terminal->Buffer().GetLine(1))
        line.push_back(cell.Ch);
    EXPECT_EQ(line.substr(0, 20), "$GPGGA,092750.000,53");
    // Grabs the widget only once no paint is pending, so the picture shows the new text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !terminal->PaintPending(); }, 20000));
    const QImage shot = terminal->Widget()->grab().toImage();
    int lit = 0;
    // Scans rows 322 to 335, the 14-pixel row above the bottom of 350, across the 574 pixels of
    // text, counting bright pixels.
    for (int y = 350 - 28; y < 350 - 14; ++y)
        for (int x = 0; x < 574; ++x)
            lit += qGray(shot.pixel(x, y)) > 128;
    EXPECT_GT(lit, 200) << "the sentence is drawn on the row above the bottom";
}

TEST_F(MainWindowOnPort, TypedKeysReachTheDeviceEnterAsCrLf)
{
    Form->Widget()->activateWindow();
    QApplication::setActiveWindow(Form->Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form->Widget()));
    QTest::mouseClick(Form->VaTerminal1->Widget(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->VaTerminal1->Focused(); }));
    // Eleven typed characters plus Return as CR LF make the 13 bytes awaited.
    QTest::keyClicks(Form->VaTerminal1->Widget(), "$PUBX,00*33");
    QTest::keyClick(Form->VaTerminal1->Widget(), Qt::Key_Return);
    EXPECT_EQ(Received(13), "$PUBX,00*33\r\n");
}

TEST_F(MainWindowOnPort, ClosingWhileDataFlowsEndsQuietly)
{
    auto talker = std::make_unique<FarSideChatter>(Far, "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n");
    ExceptionRecorder recorder;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->VaTerminal1->CaretY() == 0 && Form->VaTerminal1->Buffer().GetLine(3)[0].Ch == '$'; }, 20000));
    // The form goes while the talker still sends, so the port closes with data arriving.
    Form.reset();
    talker.reset();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST(MessageBox, ShowsItsTextAsItIs)
{
    Qt::TextFormat format = Qt::AutoText;
    // A zero-delay timer runs once the modal box's own event loop has started.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    // The text holds "<b>", which automatic format detection could take as markup; plain text
    // shows it as written.
    Application->MessageBox("Cannot open capture file \"/tmp/<b>x/f.log\": No such file or directory", "Error", MB_OK);
    EXPECT_EQ(format, Qt::PlainText);
}

TEST(MessageBox, HasTheCaptionTextAndOneOkButton)
{
    QString title, text;
    int buttons = -1;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    // The hook is unset here, so a real box is shown and closed through its OK button.
    EXPECT_EQ(Application->MessageBox("Could not open COM-Port", "Error", MB_OK), IDOK);
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(text, "Could not open COM-Port");
    EXPECT_EQ(buttons, 1);
}

} // namespace

namespace {

TEST(Application, RunsTheMainFormUntilItIsClosed)
{
    TForm1* form = nullptr;
    // CreateForm fills in the pointer and makes the new form the main form.
    Application->CreateForm(form);
    ASSERT_EQ(Application->MainForm(), form);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = form->Widget()->isVisible();
        form->Close();
    });
    Application->Run(); // returns once the main form is closed
    EXPECT_TRUE(shown);
    EXPECT_FALSE(form->VaComm1->Active()) << "nothing opened at start-up";
    delete form;
    // Deleting the form also clears the application's main form.
    EXPECT_EQ(Application->MainForm(), nullptr);
}

} // namespace
