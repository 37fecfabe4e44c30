// The port's settings remembered between runs, and the port's entries in the pane's
// context menu.
#include "PortWindow.h"

#include "NamedCase.h"
#include "PseudoTerminal.h"
#include "GuiUser.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <fstream>

using namespace testing_support;

namespace {

class RememberingWindow : public PortWindow {
protected:
    // The parent directories are created first; binary mode writes Text byte for byte, and the
    // temporary stream closes at the end of the statement, before any Start reads it.
    void WriteSettings(const std::string& Text) const
    {
        std::filesystem::create_directories(SettingsPath().parent_path());
        std::ofstream(SettingsPath(), std::ios::binary) << Text;
    }

    // Brings the pane's menu up and chooses Item there, unless it is disabled; says
    // whether it was enabled.
    bool Choose(TMenuItem* Item) const
    {
        // The enabled state is read while the menu is up; the action is triggered only after the
        // menu has closed.
        Form->PopupMenu1->Popup(0, 0);
        const bool enabled = Item->Enabled();
        Form->PopupMenu1->Menu()->close();
        if (enabled)
            Item->Action()->trigger();
        return enabled;
    }

    bool WaitForPort(bool Active) const
    {
        // Handles pending events on each poll, because the port opens and closes only while this
        // thread handles events.
        return WaitUntil([&] {
            QCoreApplication::processEvents();
            return Form->VaComm1->Active() == Active;
        });
    }
};

// The window's stored settings, which stand in for everything not remembered.
void ExpectStoredSettings(const TVaComm& Port)
{
    // The same values that StoredBut builds by setting only rate 38400 and port 7 on a new
    // TVaComm.
    EXPECT_EQ(Port.DeviceName(), "COM%d");
    EXPECT_EQ(Port.PortNum(), 7u);
    EXPECT_EQ(Port.Baudrate(), br38400);
    EXPECT_EQ(Port.UserBaudrate(), 0);
    EXPECT_EQ(Port.Parity(), paNone);
    EXPECT_EQ(Port.Databits(), db8);
    EXPECT_EQ(Port.Stopbits(), sb1);
    EXPECT_EQ(Port.FlowControl()->ControlDtr(), dtrDisabled);
    EXPECT_EQ(Port.FlowControl()->ControlRts(), rtsDisabled);
    EXPECT_FALSE(Port.FlowControl()->XonXoffOut());
    EXPECT_FALSE(Port.FlowControl()->XonXoffIn());
}

TEST_F(RememberingWindow, WithoutASettingsFileThePortStartsClosedOnItsStoredSettingsAndNothingIsWritten)
{
    Start();
    ExpectStoredSettings(*Form->VaComm1);
    EXPECT_FALSE(Form->VaComm1->Active());
    EXPECT_FALSE(Form->OpenAtStart1->Action()->isChecked());
    EXPECT_EQ(Errors.str(), "");
    // Starting without a settings file must not create the program's configuration directory.
    EXPECT_FALSE(std::filesystem::exists(Config.Path() / "talmorin-terminal"));
    EXPECT_TRUE(Boxes.empty());
}

struct DialogChoice : NamedCase {
    const char* Rate;
    const char* UserRate; // typed when Rate is "user"
    // Indexes into the dialog's radio groups; the same indexes are checked when the dialog comes
    // up on the next start.
    int Parity, Databits, Stopbits, Flow; // entries of the dialog's groups
};

class RememberedChoice : public RememberingWindow, public testing::WithParamInterface<DialogChoice> {};

TEST_P(RememberedChoice, OkIsKeptAndTheNextStartOpensTheDialogOnIt)
{
    const DialogChoice& choice = GetParam();
    PseudoTerminal pty;
    Devices.Link("COM65", pty.SlavePath());
    Start();
    User = [&](TVaConfigForm& Dialog) {
        UserChooses(Dialog.COMPORTS, "COM65");
        UserChooses(Dialog.BAUDRATES, choice.Rate);
        if (choice.UserRate)
            UserTypes(Dialog.USERBAUDRATE, choice.UserRate);
        UserChooses(Dialog.PARITYSETTING, choice.Parity);
        UserChooses(Dialog.DATABITS, choice.Databits);
        UserChooses(Dialog.STOPBITS, choice.Stopbits);
        UserChooses(Dialog.FLOWSETTING, choice.Flow);
        UserClicks(Dialog.Button1);
        return mrNone;
    };
    PressComSelect();
    // OK in the dialog is what writes the settings file.
    ASSERT_TRUE(std::filesystem::exists(SettingsPath()));

    // The port stays closed on the next start because opening it at start was never chosen.
    Start(); // the next run of the program
    EXPECT_FALSE(Form->VaComm1->Active());
    EXPECT_EQ(Form->VaComm1->GetDevicePath(), "COM65");
    // Counts the dialogs shown, so the test knows the checks inside User ran exactly once.
    int shown = 0;
    User = [&](TVaConfigForm& Dialog) {
        ++shown;
        EXPECT_EQ(Dialog.COMPORTS->Text(), "COM65");
        EXPECT_EQ(Dialog.BAUDRATES->Text(), choice.Rate);
        EXPECT_EQ(Dialog.USERBAUDRATE->Visible(), choice.UserRate != nullptr);
        if (choice.UserRate) {
            // Compared as text, so the number typed must come back unchanged.
            EXPECT_EQ(std::to_string(Dialog.USERBAUDRATE->Value()), choice.UserRate);
        }
        EXPECT_EQ(Dialog.PARITYSETTING->ItemIndex(), choice.Parity);
        EXPECT_EQ(Dialog.DATABITS->ItemIndex(), choice.Databits);
        EXPECT_EQ(Dialog.STOPBITS->ItemIndex(), choice.Stopbits);
        EXPECT_EQ(Dialog.FLOWSETTING->ItemIndex(), choice.Flow);
        // Cancel, so that this second run writes nothing.
        return mrCancel;
    };
    PressComSelect();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Errors.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Choices, RememberedChoice,
                         testing::Values(DialogChoice{{"Com65At4800SevenEvenTwo"}, "4800", nullptr, 2, 3, 2, 0},
                                         DialogChoice{{"UserRateOddXonXoff"}, "user", "250000", 1, 4, 0, 2},
                                         DialogChoice{{"DtrRtsSpaceFiveBits"}, "115200", nullptr, 4, 1, 1, 1}),
                         CaseName());

TEST_F(RememberingWindow, TheFileIsPlainText)
{
    PseudoTerminal pty;
    Devices.Link("COM7", pty.SlavePath());
    Start();
    User = [](TVaConfigForm& Dialog) {
        UserChooses(Dialog.BAUDRATES, "4800");
        UserChooses(Dialog.PARITYSETTING, 2);
        UserClicks(Dialog.Button1);
        return mrNone;
    };
    PressComSelect();
    const std::string text = ReadFile(SettingsPath());
    // Each line is looked for anywhere, newline included, so order and other lines do not matter;
    // parity index 2 is written as "even".
    for (const char* line : {"[Port]\n", "DeviceName=COM%d\n", "PortNum=7\n", "Baudrate=4800\n", "Parity=even\n",
                             "Databits=8\n", "Stopbits=1\n", "ControlDtr=disabled\n", "XonXoffIn=false\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST_F(RememberingWindow, CancelKeepsNothing)
{
    Start();
    User = [](TVaConfigForm& Dialog) {
        UserChooses(Dialog.BAUDRATES, "9600");
        return mrCancel;
    };
    PressComSelect();
    // Nothing is written on cancel, even after 9600 was chosen in the dialog.
    EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

struct Damage : NamedCase {
    const char* File;
    const char* Damaged; // as the report names it
    std::function<void(const TVaComm&)> Kept; // what the file's sound values still set
};

class DamagedSettings : public RememberingWindow, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedSettings, TheStoredValuesStandInAndOneLineSaysSo)
{
    WriteSettings(GetParam().File);
    Start();
    TVaComm& port = *Form->VaComm1;
    GetParam().Kept(port);
    EXPECT_FALSE(port.Active());
    EXPECT_FALSE(Form->OpenAtStart1->Action()->isChecked());
    // A single line lists every damaged key, in the order that Damaged gives.
    EXPECT_EQ(Errors.str(), "talmorin-terminal: the settings file " + SettingsPath().string() + " is damaged (" +
                                GetParam().Damaged + "); the program's own values stand in for what is damaged\n");
}

// Every setting as stored, but for the one named.
std::function<void(const TVaComm&)> StoredBut(std::function<void(TVaComm&)> Change)
{
    return [Change](const TVaComm& Port) {
        // A fresh port with rate 38400 and port 7 set; Change then puts in what the file's sound
        // values set, and all settings are compared at once through SettingsOf. A null Change
        // means nothing in the file survived.
        TVaComm stored(nullptr);
        stored.SetBaudrate(br38400);
        stored.SetPortNum(7);
        if (Change)
            Change(stored);
        EXPECT_EQ(SettingsOf(Port), SettingsOf(stored));
    };
}

// A user rate that cannot be read also marks Baudrate as damaged. 4294967295 fits an unsigned
// 32-bit value and is still reported as damaged.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettings,
    testing::Values(
        Damage{{"RateNotANumber"}, "[Port]\nBaudrate=banana\nParity=even\n", "Port/Baudrate",
               StoredBut([](TVaComm& Port) { Port.SetParity(paEven); })},
        Damage{{"PortNumberTooLarge"}, "[Port]\nPortNum=4294967295\nBaudrate=4800\n", "Port/PortNum",
               StoredBut([](TVaComm& Port) { Port.SetBaudrate(br4800); })},
        Damage{{"PortNumberNegative"}, "[Port]\nPortNum=-1\n", "Port/PortNum", StoredBut(nullptr)},
        Damage{{"NamesNoSettingKnows"},
               "[Port]\nParity=sometimes\nDatabits=9\nStopbits=3\nControlRts=sideways\nXonXoffIn=maybe\n",
               "Port/Parity, Port/Databits, Port/Stopbits, Port/ControlRts, Port/XonXoffIn", StoredBut(nullptr)},
        Damage{{"UserRateWithoutItsNumber"}, "[Port]\nBaudrate=user\nUserBaudrate=fast\n",
               "Port/UserBaudrate, Port/Baudrate", StoredBut(nullptr)},
        Damage{{"UserRateBelowOne"}, "[Port]\nBaudrate=user\nUserBaudrate=-9600\n", "Port/UserBaudrate, Port/Baudrate",
               StoredBut(nullptr)},
        Damage{{"ACommaMakesAList"}, "[Port]\nBaudrate=4,800\nStopbits=2\n", "Port/Baudrate",
               StoredBut([](TVaComm& Port) { Port.SetStopbits(sb2); })},
        Damage{{"EmptyDeviceName"}, "[Port]\nDeviceName=\nPortNum=3\n", "Port/DeviceName",
               StoredBut([](TVaComm& Port) { Port.SetPortNum(3); })},
        Damage{{"OpenAtStartNotAYesOrNo"}, "[Start]\nOpenPort=yes please\n", "Start/OpenPort", StoredBut(nullptr)},
        Damage{{"ReconnectNotAYesOrNo"}, "[Start]\nReconnect=perhaps\n", "Start/Reconnect", StoredBut(nullptr)},
        Damage{{"MarkErrorsNotAYesOrNo"}, "[Pane]\nMarkNmeaErrors=red\n", "Pane/MarkNmeaErrors", StoredBut(nullptr)},
        Damage{{"NoIniFileAtAll"}, "\x7f" "ELF\x02\x01\x01\n\x01\x02 garbage\n", "lines that are no settings",
               StoredBut(nullptr)}),
    CaseName());

TEST_F(RememberingWindow, AFileThatCannotBeWrittenIsReported)
{
    // With a directory at the settings path, writing the file fails.
    std::filesystem::create_directories(SettingsPath()); // a directory where the file would be
    Start();
    User = [](TVaConfigForm& Dialog) {
        UserClicks(Dialog.Button1);
        return mrNone;
    };
    PressComSelect();
    // The line may appear among other output, so it is looked for anywhere in Errors.
    EXPECT_NE(Errors.str().find("talmorin-terminal: cannot write the settings file " + SettingsPath().string() + "\n"),
              std::string::npos)
        << Errors.str();
}

TEST_F(RememberingWindow, OpenThePortAtStartIsOffUntilChosenThenOpensTheRememberedPort)
{
    PseudoTerminal pty;
    Devices.Link("COM7", pty.SlavePath());
    Start();
    EXPECT_FALSE(Form->VaComm1->Active());
    ASSERT_TRUE(Form->OpenAtStart1->Action()->isCheckable());
    EXPECT_FALSE(Form->OpenAtStart1->Action()->isChecked());

    // Choose returns false when the item is disabled; the checks that follow rest on the toggle
    // having happened.
    ASSERT_TRUE(Choose(Form->OpenAtStart1));
    EXPECT_TRUE(Form->OpenAtStart1->Action()->isChecked());
    EXPECT_FALSE(Form->VaComm1->Active()) << "only at the next start";
    Start();
    EXPECT_TRUE(Form->OpenAtStart1->Action()->isChecked());
    ASSERT_TRUE(WaitForPort(true));
    // The port opened on the pseudo-terminal that COM7 is linked to.
    EXPECT_EQ(Form->VaComm1->Handle()->Path(), pty.SlavePath());

    ASSERT_TRUE(Choose(Form->OpenAtStart1));
    EXPECT_FALSE(Form->OpenAtStart1->Action()->isChecked());
    Start();
    EXPECT_FALSE(Form->VaComm1->Active());
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(RememberingWindow, OpenAtStartOnAPortThatIsNotThereShowsTheBox)
{
    // No device is linked for port 4000, so opening it fails and the box appears.
    WriteSettings("[Start]\nOpenPort=true\n[Port]\nPortNum=4000\n");
    Start();
    EXPECT_EQ(Boxes, std::vector<std::string>{"Could not open COM-Port"});
    EXPECT_FALSE(Form->VaComm1->Active());
}

TEST_F(RememberingWindow, ReconnectAutomaticallyIsOnAtFirstAndKeptAtOnce)
{
    Start();
    EXPECT_TRUE(Form->ReconnectAutomatically1->Checked());
    // Off first, then on again; each restart must read back what was just chosen, with no OK
    // pressed anywhere.
    for (const bool reconnect : {false, true}) {
        SCOPED_TRACE(reconnect ? "on again" : "off");
        ASSERT_TRUE(Choose(Form->ReconnectAutomatically1));
        EXPECT_EQ(Form->ReconnectAutomatically1->Checked(), reconnect);
        Start();
        EXPECT_EQ(Form->ReconnectAutomatically1->Checked(), reconnect);
        EXPECT_EQ(Form->Keeper().Reconnecting(), reconnect);
    }
    EXPECT_EQ(Errors.str(), "");
}

struct StartOpening : NamedCase {
    const char* Settings;
    // Appended after the program name to form the command line.
    std::vector<QString> Arguments;
};

class PortOpenedAtStart : public RememberingWindow, public testing::WithParamInterface<StartOpening> {};

// The port opened as the window appears is watched as one "COM Select" opened.
TEST_P(PortOpenedAtStart, IsReopenedWhenItsDeviceComesBack)
{
    auto far = std::make_unique<PseudoTerminal>();
    Devices.Link("COM7", far->SlavePath());
    WriteSettings(GetParam().Settings);
    QStringList arguments{"talmorin-terminal"};
    arguments.append(QStringList(GetParam().Arguments.begin(), GetParam().Arguments.end()));
    // std::get throws bad_variant_access if ReadCommandLine gave anything but a CommandLine.
    Start(std::get<CommandLine>(ReadCommandLine(arguments)));
    ASSERT_TRUE(WaitForPort(true)) << (Boxes.empty() ? "" : Boxes[0]);

    far->HangUp();
    ASSERT_TRUE(WaitForPort(false));
    EXPECT_EQ(Form->Keeper().CurrentState(), PortKeeper::State::Gone);
    // A new pseudo-terminal has a new slave path; once COM7 is relinked to it, the port must come
    // back on the new path.
    far = std::make_unique<PseudoTerminal>();
    Devices.Link("COM7", far->SlavePath());
    ASSERT_TRUE(WaitForPort(true));
    EXPECT_EQ(Form->VaComm1->Handle()->Path(), far->SlavePath());
    EXPECT_TRUE(Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Starts, PortOpenedAtStart,
                         testing::Values(StartOpening{{"OpenThePortAtStart"}, "[Start]\nOpenPort=true\n", {}},
                                         StartOpening{{"PortOnTheCommandLine"}, "", {"com7", "-b", "4800"}}),
                         CaseName());

TEST_F(RememberingWindow, ClosePortClosesTheOpenPortAndComSelectOpensItAgain)
{
    PseudoTerminal pty;
    Devices.Link("COM7", pty.SlavePath());
    Start();
    // The item is disabled while the port is closed.
    EXPECT_FALSE(Choose(Form->ClosePort1)) << "nothing to close yet";
    PressComSelect();
    ASSERT_TRUE(Form->VaComm1->Active());
    int closes = 0;
    // Counts closes from this point on, so only Close Port's close is seen.
    Form->VaComm1->OnClose = [&](TObject*) { ++closes; };

    EXPECT_TRUE(Choose(Form->ClosePort1));
    EXPECT_FALSE(Form->VaComm1->Active());
    EXPECT_EQ(closes, 1);
    // A second port opening COM7 shows that the window's port let the device go.
    TVaComm other(nullptr);
    other.SetPortNum(7);
    other.Open(); // the device was released
    other.Close();
    EXPECT_FALSE(Choose(Form->ClosePort1));

    PressComSelect();
    EXPECT_TRUE(Form->VaComm1->Active());
    EXPECT_TRUE(Boxes.empty());
}

} // namespace
