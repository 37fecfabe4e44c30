/*
 * Drives the port configuration dialog the way a user would, and checks what it shows and what it
 * writes back to its TVaComm. The ConfigDialog fixture links COM7 to a pseudo-terminal and COM3 to
 * a dead path, then hands one port to the dialog. Run installs Application->ModalFormHook in place
 * of the modal loop; the hook hands the form to a scripted user and returns what that script
 * returns. Parameterized suites cover the shown values, the OK and cancel paths, the flow-control
 * mapping, reading the port number from an entry, which linked names are listed, and exceptions
 * from setters. Plain tests cover the list's text, a missing port and object lifetimes.
 */
#include "dialogs/VaConfigDialog.h"
#include "comm/VaCommMessages.h"
#include "platform/gui/Application.h"
#include "platform/serial/DeviceNamespace.h"

#include "GuiUser.h"
#include "PseudoTerminal.h"
#include "NamedCase.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Every setting the dialog could touch, and the flow members it must not.
struct PortSettings {
    TVaPortInt PortNum;
    TVaBaudrate Baudrate;
    std::int32_t UserBaudrate;
    TVaParity Parity;
    TVaDatabits Databits;
    TVaStopbits Stopbits;
    TVaControlDtr ControlDtr;
    TVaControlRts ControlRts;
    // The last four are members no dialog entry maps to; the tests expect them back exactly as
    // they were.
    bool XonXoffOut, XonXoffIn, OutCtsFlow, OutDsrFlow, DsrSensitivity, TxContinueOnXoff;

    // Reads each member through the port's getters; the flow members come from its FlowControl
    // object, which must exist.
    static PortSettings Of(const TVaComm& Port)
    {
        const TVaFlowControl& flow = *Port.FlowControl();
        return {Port.PortNum(),       Port.Baudrate(),      Port.UserBaudrate(),   Port.Parity(),
                Port.Databits(),      Port.Stopbits(),      flow.ControlDtr(),     flow.ControlRts(),
                flow.XonXoffOut(),    flow.XonXoffIn(),     flow.OutCtsFlow(),     flow.OutDsrFlow(),
                flow.DsrSensitivity(), flow.TxContinueOnXoff()};
    }
    // Compares member by member, so a single check covers every setting at once.
    bool operator==(const PortSettings&) const = default;
};

TModalResult PressOk(TVaConfigForm& Form)
{
    UserClicks(Form.Button1);
    // Returns mrNone so that the hook adds no result of its own; the click on Button1 ends the
    // form, and the tests then expect mrOk from Execute.
    return mrNone;
}

// Picks something else in every control.
void ChangeEverything(TVaConfigForm& Form)
{
    // Sets the last entry by index, whatever its name is.
    Form.COMPORTS->SetItemIndex(Form.COMPORTS->Items().Count() - 1);
    UserChooses(Form.BAUDRATES, "user");
    UserTypes(Form.USERBAUDRATE, "1234");
    UserChooses(Form.PARITYSETTING, 4);
    UserChooses(Form.STOPBITS, 2);
    UserChooses(Form.DATABITS, 1);
    UserChooses(Form.FLOWSETTING, 2);
}

// A port with the main window's stored settings and the dialog, both on one owner;
// COM7 is linked to a pseudo-terminal, COM3 to nothing.
class ConfigDialog : public testing::Test {
protected:
    ConfigDialog()
    {
        // The links are made before anything else, so the port list already holds both names when
        // the dialog reads it.
        Devices.Link("COM7", Pty.SlavePath());
        Devices.Link("COM3", "/dev/pts/nowhere");
        // 38400 and COM7 give the dialog known values to show; TheMainWindowsPortIsShown checks
        // them.
        Port->SetBaudrate(br38400);
        Port->SetPortNum(7);
        Dialog->SetComm(Port);
    }
    // Clears the hook, whose lambda refers into this fixture and to Run's argument, so later tests
    // never reach it.
    ~ConfigDialog() override { Application->ModalFormHook = nullptr; }

    TModalResult Run(const std::function<TModalResult(TVaConfigForm&)>& User)
    {
        // Scripts either return a result directly or click a button and return mrNone.
        Application->ModalFormHook = [&](TForm& Form) -> TModalResult {
            auto* form = dynamic_cast<TVaConfigForm*>(&Form);
            if (!form) {
                ADD_FAILURE() << "not the configuration form";
                return mrCancel;
            }
            // Kept in a QPointer so the tests can see afterwards that the form's widget was
            // destroyed.
            Shown = form->Widget();
            return User(*form);
        };
        return Dialog->Execute();
    }

    // The number of the first port the dialog lists.
    TVaPortInt FirstListedNumber() const
    {
        TStringList names;
        Port->GetComPortNames(&names);
        // 0 when no port is listed or the first name carries no number.
        return names.Count() > 0 ? static_cast<TVaPortInt>(serial::ComNumber(names[0]).value_or(0)) : 0;
    }

    ScopedDeviceDirectory Devices;
    PseudoTerminal Pty;
    TComponent Owner{nullptr};
    TVaComm* Port = new TVaComm(&Owner);
    TVaConfigDialog* Dialog = new TVaConfigDialog(&Owner);
    QPointer<QWidget> Shown;
};

struct DialogCase : testing_support::NamedCase {
    // Optional; it runs before the snapshot, so its settings become the baseline.
    std::function<void(TVaComm&)> Prepare;
    std::function<TModalResult(TVaConfigForm&)> User;
    TModalResult Result;
    // Given the port and its settings before the dialog ran.
    std::function<void(const TVaComm&, const PortSettings&)> Check;
};

class ConfigDialogCase : public ConfigDialog, public testing::WithParamInterface<DialogCase> {};

TEST_P(ConfigDialogCase, ShowsThePortAndWritesTheChoice)
{
    // The settings are read after Prepare, so they are the ones the dialog starts from.
    if (GetParam().Prepare)
        GetParam().Prepare(*Port);
    const PortSettings before = PortSettings::Of(*Port);
    // The component count must be the same after Execute, so the form may not stay registered with
    // Application.
    const int components = Application->ComponentCount();
    EXPECT_EQ(Run(GetParam().User), GetParam().Result);
    GetParam().Check(*Port, before);
    EXPECT_TRUE(Shown.isNull()) << "the form is freed";
    EXPECT_EQ(Application->ComponentCount(), components);
}

void Unchanged(const TVaComm& Port, const PortSettings& Before)
{
    // Covers every field, including the flow members the dialog never edits.
    EXPECT_TRUE(PortSettings::Of(Port) == Before);
}

void MixedSettings(TVaComm& Port)
{
    // Values in several fields that differ from the fixture's, so writing back any other value, a
    // default included, would show.
    Port.SetBaudrate(br4800);
    Port.SetParity(paOdd);
    Port.SetDatabits(db7);
    Port.SetStopbits(sb2);
    Port.FlowControl()->SetControlDtr(dtrEnabled);
    Port.FlowControl()->SetOutCtsFlow(true);
}

TModalResult CancelButton(TVaConfigForm& Form)
{
    ChangeEverything(Form);
    // Everything is changed before Button2 is clicked, so a cancel that still wrote its choices
    // would be seen.
    UserClicks(Form.Button2);
    return mrNone;
}

TModalResult EscapeKey(TVaConfigForm& Form)
{
    ChangeEverything(Form);
    // Escape goes to a radio button inside the parity group, a child that can take key input.
    QTest::keyClick(Form.PARITYSETTING->Widget()->findChild<QRadioButton*>(), Qt::Key_Escape);
    return mrNone;
}

TModalResult CloseBox(TVaConfigForm& Form)
{
    ChangeEverything(Form);
    // Closes the window itself rather than pressing a button.
    Form.Widget()->close();
    return mrNone;
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ConfigDialogCase,
    testing::Values(
        DialogCase{"TheMainWindowsPortIsShown", nullptr,
                   [](TVaConfigForm& Form) {
                       EXPECT_EQ(Form.COMPORTS->Text(), "COM7");
                       EXPECT_EQ(Form.BAUDRATES->Items().Count(), 16);
                       EXPECT_EQ(Form.BAUDRATES->Items()[0], "user");
                       EXPECT_EQ(Form.BAUDRATES->Items()[15], "256000");
                       // 38400 is the rate the fixture set.
                       EXPECT_EQ(Form.BAUDRATES->Text(), "38400");
                       EXPECT_EQ(Form.PARITYSETTING->ItemIndex(), 0);
                       EXPECT_EQ(Form.DATABITS->ItemIndex(), 4);
                       EXPECT_EQ(Form.STOPBITS->ItemIndex(), 0);
                       EXPECT_EQ(Form.FLOWSETTING->ItemIndex(), 0);
                       // Hidden because the rate is not the user one.
                       EXPECT_FALSE(Form.USERBAUDRATE->Visible());
                       return mrCancel;
                   },
                   mrCancel, Unchanged},
        DialogCase{"AnUnlistedPortNumSelectsTheFirstEntry", [](TVaComm& Port) { Port.SetPortNum(500); },
                   [](TVaConfigForm& Form) {
                       // Port 500 has no link, so no entry matches and the dialog selects the
                       // first one; OK then writes that entry's number.
                       EXPECT_EQ(Form.COMPORTS->ItemIndex(), 0);
                       return PressOk(Form);
                   },
                   mrOk,
                   [](const TVaComm& Port, const PortSettings&) {
                       TStringList names;
                       Port.GetComPortNames(&names);
                       ASSERT_GT(names.Count(), 0);
                       EXPECT_EQ(Port.PortNum(), static_cast<TVaPortInt>(serial::ComNumber(names[0]).value_or(0)));
                   }},
        DialogCase{"TheUserRateShowsItsFieldAndIsWritten", nullptr,
                   [](TVaConfigForm& Form) {
                       UserChooses(Form.BAUDRATES, "user");
                       // The field follows the rate choice both ways: shown for "user", hidden for
                       // any other rate.
                       EXPECT_TRUE(Form.USERBAUDRATE->Visible());
                       UserChooses(Form.BAUDRATES, "9600");
                       EXPECT_FALSE(Form.USERBAUDRATE->Visible());
                       UserChooses(Form.BAUDRATES, "user");
                       EXPECT_TRUE(Form.USERBAUDRATE->Visible());
                       UserTypes(Form.USERBAUDRATE, "250000");
                       return PressOk(Form);
                   },
                   mrOk,
                   [](const TVaComm& Port, const PortSettings&) {
                       EXPECT_EQ(Port.Baudrate(), brUser);
                       EXPECT_EQ(Port.UserBaudrate(), 250000);
                   }},
        DialogCase{"AnotherRateThanUserClearsTheUserRate",
                   [](TVaComm& Port) { Port.SetUserBaudrate(4800); },
                   [](TVaConfigForm& Form) {
                       // A user rate set on the port makes the dialog open on "user" with that
                       // value.
                       EXPECT_EQ(Form.BAUDRATES->Text(), "user");
                       EXPECT_TRUE(Form.USERBAUDRATE->Visible());
                       EXPECT_EQ(Form.USERBAUDRATE->Value(), 4800);
                       UserChooses(Form.BAUDRATES, "9600");
                       EXPECT_FALSE(Form.USERBAUDRATE->Visible());
                       EXPECT_EQ(Form.USERBAUDRATE->Value(), 4800) << "only hidden";
                       return PressOk(Form);
                   },
                   mrOk,
                   [](const TVaComm& Port, const PortSettings&) {
                       EXPECT_EQ(Port.Baudrate(), br9600);
                       // OK with a listed rate writes the user rate as 0, even though the hidden
                       // field still held 4800.
                       EXPECT_EQ(Port.UserBaudrate(), 0);
                   }},
        DialogCase{"AUserRateThatIsNoNumberIsWrittenAsZero",
                   [](TVaComm& Port) { Port.SetUserBaudrate(4800); },
                   [](TVaConfigForm& Form) {
                       // An empty field holds no number; OK still writes brUser, with a user rate
                       // of 0.
                       UserTypes(Form.USERBAUDRATE, "");
                       return PressOk(Form);
                   },
                   mrOk,
                   [](const TVaComm& Port, const PortSettings&) {
                       EXPECT_EQ(Port.Baudrate(), brUser);
                       EXPECT_EQ(Port.UserBaudrate(), 0);
                   }},
        DialogCase{"OkWritesEveryChoiceAndNoOtherFlowMember",
                   [](TVaComm& Port) {
                       // Three flow members the dialog has no entry for are set, so any write to
                       // them would show.
                       Port.FlowControl()->SetOutCtsFlow(true);
                       Port.FlowControl()->SetDsrSensitivity(true);
                       Port.FlowControl()->SetTxContinueOnXoff(true);
                   },
                   [](TVaConfigForm& Form) {
                       UserChooses(Form.COMPORTS, "COM3");
                       UserChooses(Form.BAUDRATES, "115200");
                       // The expected values below fix these indices: parity 2 is paEven, stop
                       // bits 1 is sb15, data bits 3 is db7.
                       UserChooses(Form.PARITYSETTING, 2);
                       UserChooses(Form.STOPBITS, 1);
                       UserChooses(Form.DATABITS, 3);
                       return PressOk(Form);
                   },
                   mrOk,
                   [](const TVaComm& Port, const PortSettings& Before) {
                       // Only the chosen fields may differ; the flow entry was not touched, so its
                       // members stay as in Before.
                       PortSettings expected = Before;
                       expected.PortNum = 3;
                       expected.Baudrate = br115200;
                       expected.Parity = paEven;
                       expected.Stopbits = sb15;
                       expected.Databits = db7;
                       EXPECT_TRUE(PortSettings::Of(Port) == expected);
                   }},
        DialogCase{"CancelChangesNothing", MixedSettings, CancelButton, mrCancel, Unchanged},
        DialogCase{"EscapeChangesNothing", MixedSettings, EscapeKey, mrCancel, Unchanged},
        DialogCase{"TheCloseBoxChangesNothing", MixedSettings, CloseBox, mrCancel, Unchanged}),
    testing_support::CaseName());

// The flow-control group: what a port's flow settings show, and what each entry writes.
struct FlowCase : testing_support::NamedCase {
    TVaControlDtr Dtr;
    TVaControlRts Rts;
    bool XonXoffOut, XonXoffIn;
    // Shown is the entry the dialog must select for the settings above, Chosen is the one the user
    // then picks, and the Written fields are what OK must store.
    int Shown;
    int Chosen;
    TVaControlDtr WrittenDtr;
    TVaControlRts WrittenRts;
    bool WrittenXonXoff;
};

class ConfigDialogFlow : public ConfigDialog, public testing::WithParamInterface<FlowCase> {};

TEST_P(ConfigDialogFlow, ShowsTheEntryAndWritesItsSettings)
{
    const FlowCase& c = GetParam();
    TVaFlowControl* flow = Port->FlowControl();
    flow->SetControlDtr(c.Dtr);
    flow->SetControlRts(c.Rts);
    flow->SetXonXoffOut(c.XonXoffOut);
    flow->SetXonXoffIn(c.XonXoffIn);
    // OutCtsFlow is set so the last check can see that it survives.
    flow->SetOutCtsFlow(true);
    Run([&](TVaConfigForm& Form) {
        EXPECT_EQ(Form.FLOWSETTING->ItemIndex(), c.Shown);
        UserChooses(Form.FLOWSETTING, c.Chosen);
        return PressOk(Form);
    });
    EXPECT_EQ(flow->ControlDtr(), c.WrittenDtr);
    EXPECT_EQ(flow->ControlRts(), c.WrittenRts);
    // One entry drives both directions, so XonXoffOut and XonXoffIn are checked against the same
    // value.
    EXPECT_EQ(flow->XonXoffOut(), c.WrittenXonXoff);
    EXPECT_EQ(flow->XonXoffIn(), c.WrittenXonXoff);
    EXPECT_TRUE(flow->OutCtsFlow()) << "not the dialog's to change";
}

// From the rows: entry 0 writes both lines disabled and Xon/Xoff off, entry 1 both lines enabled,
// and entry 2 both lines disabled with Xon/Xoff on. An enabled DTR or RTS shows entry 1 even with
// XonXoffOut set, XonXoffIn alone shows entry 2, and a DTR handshake or RTS toggle shows entry 0.
INSTANTIATE_TEST_SUITE_P(
    Mapping, ConfigDialogFlow,
    testing::Values(
        FlowCase{"NoneStaysNone", dtrDisabled, rtsDisabled, false, false, 0, 0, dtrDisabled, rtsDisabled, false},
        FlowCase{"XonXoffTurnsTheLinesOff", dtrEnabled, rtsEnabled, false, false, 1, 2, dtrDisabled, rtsDisabled, true},
        FlowCase{"AnEnabledLineOutranksXonXoffAndNoneClearsBoth", dtrDisabled, rtsEnabled, true, false, 1, 0,
                 dtrDisabled, rtsDisabled, false},
        FlowCase{"DtrRtsTurnsBothLinesOn", dtrDisabled, rtsDisabled, false, true, 2, 1, dtrEnabled, rtsEnabled, false},
        FlowCase{"ADtrHandshakeShowsNone", dtrHandshake, rtsDisabled, false, false, 0, 0, dtrDisabled, rtsDisabled,
                 false},
        FlowCase{"AnRtsToggleShowsNone", dtrDisabled, rtsToggle, false, false, 0, 2, dtrDisabled, rtsDisabled, true}),
    testing_support::CaseName());

struct Entry {
    const char* Text; // nullptr: nothing selected
    TVaPortInt PortNum;
};

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    if (!e.Text)
        return out << "nothing selected";
    out << '"';
    // Tabs are printed escaped, so the parameter stays readable in gtest's output.
    for (const char* c = e.Text; *c; ++c)
        out << (*c == '\t' ? "\\t" : std::string(1, *c));
    return out << '"';
}

class ConfigDialogPortNumber : public ConfigDialog, public testing::WithParamInterface<Entry> {};

// The number after the entry's first three characters: leading blanks, a sign, the
// digits up to the first other character, 0 without any.
TEST_P(ConfigDialogPortNumber, IsReadFromTheChosenEntry)
{
    Run([](TVaConfigForm& Form) {
        Form.COMPORTS->Items().Clear();
        // The list is replaced by one entry; in the nullptr case it still holds COM9, but nothing
        // is selected, so OK must write port 0.
        Form.COMPORTS->Items().Add(GetParam().Text ? GetParam().Text : "COM9");
        Form.COMPORTS->SetItemIndex(GetParam().Text ? 0 : -1);
        return PressOk(Form);
    });
    EXPECT_EQ(Port->PortNum(), GetParam().PortNum);
}

// Worked rows: "COM\t +8" skips the blanks and the sign to read 8, "COM1 2" stops at the blank for
// 1, "COMx7" gives 0, and digits beyond the int range clamp to INT_MAX or INT_MIN; negative
// results are cast into TVaPortInt.
INSTANTIATE_TEST_SUITE_P(Entries, ConfigDialogPortNumber,
                         testing::Values(Entry{"COM7", 7}, Entry{"COM12", 12}, Entry{"com3", 3}, Entry{"COM 7", 7},
                                         Entry{"COM\t +8", 8}, Entry{"COM-3", static_cast<TVaPortInt>(-3)},
                                         Entry{"COM7x", 7}, Entry{"COM1 2", 1}, Entry{"COM", 0}, Entry{"CO", 0},
                                         Entry{"GPS", 0}, Entry{"COMx7", 0}, Entry{"COM-", 0},
                                         Entry{"COM99999999999", INT_MAX},
                                         Entry{"COM-99999999999", static_cast<TVaPortInt>(INT_MIN)},
                                         Entry{nullptr, 0}));

// One link beside the fixture's COM7 and COM3, and whether the port list offers it.
struct LinkedName : testing_support::NamedCase {
    const char* Link;
    // Whether GetComPortNames must include Link.
    bool Listed;
};

class ConfigDialogLinkedName : public ConfigDialog, public testing::WithParamInterface<LinkedName> {};

// The list and the open path agree: choosing a listed link and OK opens that link,
// and no entry of the list, nor an empty list, opens a link that is not listed.
TEST_P(ConfigDialogLinkedName, OpensWhatTheListOffersAndNothingElse)
{
    // Each case links to a target under its own name, so the opened path identifies this link and
    // no other.
    const std::string target = std::string("/nowhere/") + GetParam().Name;
    Devices.Link(GetParam().Link, target);
    TStringList names;
    Port->GetComPortNames(&names);
    const std::vector<std::string> entries = Entries(names);
    // The new link appears once or not at all.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), GetParam().Link), GetParam().Listed ? 1 : 0);
    // Each listed entry is chosen and accepted in turn; an empty list runs no iteration.
    for (int i = 0; i < names.Count(); ++i) {
        SCOPED_TRACE(names[i]);
        Run([i](TVaConfigForm& Form) {
            Form.COMPORTS->SetItemIndex(i);
            return PressOk(Form);
        });
        // The port's device path is resolved through the links to see what the chosen entry would
        // open.
        const auto opened = serial::ResolveDeviceName(Port->GetDevicePath());
        // Only the entry that names this link, compared with SameText, may open its target.
        EXPECT_EQ(opened == fs::path(target), SameText(names[i], GetParam().Link));
    }
}

// Listed names are COM, in either case, followed by a decimal number from 0 to 2147483647 with no
// leading zero, sign, blank or trailing character.
INSTANTIATE_TEST_SUITE_P(
    Names, ConfigDialogLinkedName,
    testing::Values(LinkedName{{"Com0"}, "COM0", true}, LinkedName{{"Com1"}, "COM1", true},
                    LinkedName{{"Com255"}, "COM255", true}, LinkedName{{"Com256"}, "COM256", true},
                    LinkedName{{"Com1000000"}, "COM1000000", true},
                    LinkedName{{"LargestPortNumber"}, "COM2147483647", true},
                    LinkedName{{"LowerCase"}, "com9", true},
                    LinkedName{{"BeyondThePortNumbers"}, "COM2147483648", false},
                    LinkedName{{"Negative"}, "COM-1", false}, LinkedName{{"LeadingZero"}, "COM07", false},
                    LinkedName{{"Zeros"}, "COM00", false}, LinkedName{{"Blank"}, "COM 5", false},
                    LinkedName{{"Sign"}, "COM+5", false}, LinkedName{{"Trailing"}, "COM5x", false},
                    LinkedName{{"NoNumber"}, "COM", false}, LinkedName{{"OtherName"}, "GPS", false}),
    testing_support::CaseName());

TEST_F(ConfigDialog, ListsThePortsWithWhatEachOpens)
{
    // A link may name something other than a device path; the list shows its target as it is
    // given.
    Devices.Link("COM20", "tcp://192.168.1.10:10110");
    Run([&](TVaConfigForm& Form) {
        TStringList names;
        Port->GetComPortNames(&names);
        // The form lists exactly the names GetComPortNames returns.
        EXPECT_EQ(Form.COMPORTS->Items().Count(), names.Count());
        const int com7 = Form.COMPORTS->Items().IndexOf("COM7");
        const int com3 = Form.COMPORTS->Items().IndexOf("COM3");
        const int com20 = Form.COMPORTS->Items().IndexOf("COM20");
        // The popup text of each entry is its name, an em dash and the link's target.
        EXPECT_EQ(Form.COMPORTS->ItemListText(com7), "COM7 \u2014 " + Pty.SlavePath());
        EXPECT_EQ(Form.COMPORTS->ItemListText(com3), "COM3 \u2014 /dev/pts/nowhere");
        EXPECT_EQ(Form.COMPORTS->ItemListText(com20), "COM20 \u2014 tcp://192.168.1.10:10110");
        auto* box = static_cast<QComboBox*>(Form.COMPORTS->Widget());
        box->showPopup();
        // With the popup open, the tooltip over COM7's row carries the same text.
        const QLabel* tip = ToolTipOver(Form.COMPORTS, com7);
        EXPECT_TRUE(tip && ToolTipText(*tip) == "COM7 \u2014 " + Pty.SlavePath());
        QToolTip::hideText();
        box->hidePopup();
        EXPECT_EQ(box->currentText(), "COM7") << "the entry itself stays the bare name";
        return mrCancel;
    });
}

TEST_F(ConfigDialog, WithoutAPortRaisesBeforeAnyFormExists)
{
    // With no port, Execute must raise before creating the form: the hook never runs and no
    // component is left behind.
    Dialog->SetComm(nullptr);
    const int components = Application->ComponentCount();
    bool shown = false;
    Application->ModalFormHook = [&](TForm&) {
        shown = true;
        return mrCancel;
    };
    try {
        Dialog->Execute();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "No TVaComm instance assigned.");
    }
    EXPECT_FALSE(shown);
    EXPECT_EQ(Application->ComponentCount(), components);
}

TEST_F(ConfigDialog, ForgetsThePortWhenItIsDestroyed)
{
    // Deleting the port must clear the dialog's reference to it.
    delete Port;
    EXPECT_EQ(Dialog->Comm(), nullptr);

    // Also a port that belongs to no one the dialog's owner knows.
    auto* stray = new TVaComm(nullptr);
    // The reference is also cleared for a port created without an owner.
    Dialog->SetComm(stray);
    EXPECT_EQ(Dialog->Comm(), stray);
    delete stray;
    EXPECT_EQ(Dialog->Comm(), nullptr);

    // And a dialog that goes first leaves the port nothing to call.
    auto* port = new TVaComm(nullptr);
    auto* dialog = new TVaConfigDialog(nullptr);
    dialog->SetComm(port);
    // The dialog is deleted while it still holds the port; deleting the port afterwards must not
    // call into the freed dialog.
    delete dialog;
    delete port;
}

TEST(ConfigDialogLifetime, ADialogDestroyedWhileShownWritesNothingAndReturnsCancel)
{
    TVaComm port(nullptr);
    port.SetPortNum(5);
    auto* dialog = new TVaConfigDialog(nullptr);
    dialog->SetComm(&port);
    Application->ModalFormHook = [&](TForm&) {
        // The dialog is freed while its form is up; the hook's mrOk must not count.
        delete dialog;
        return mrOk;
    };
    // Execute still returns mrCancel, and the port number still being 5 shows that nothing was
    // written.
    EXPECT_EQ(dialog->Execute(), mrCancel);
    // Cleared by hand, since this test has no fixture destructor to do it.
    Application->ModalFormHook = nullptr;
    EXPECT_EQ(port.PortNum(), 5u);
}

struct Refusal : testing_support::NamedCase {
    std::function<void(TVaComm&, PseudoTerminal&)> Prepare;
    const char* Message;
    std::function<void(const TVaComm&, const PortSettings&)> Check;
};

class ConfigDialogRefusal : public ConfigDialog, public testing::WithParamInterface<Refusal> {};

// A setter that raises ends the writing there; the exception leaves Execute and the
// form is freed.
TEST_P(ConfigDialogRefusal, LeavesTheEarlierSettingsWrittenAndFreesTheForm)
{
    // Prepare sets up the refusal before the baseline is read.
    GetParam().Prepare(*Port, Pty);
    const PortSettings before = PortSettings::Of(*Port);
    const int components = Application->ComponentCount();
    try {
        // Five controls change; OK then writes them in the dialog's own order until a setter
        // raises.
        Run([](TVaConfigForm& Form) {
            UserChooses(Form.BAUDRATES, "9600");
            UserChooses(Form.PARITYSETTING, 2);
            UserChooses(Form.STOPBITS, 2);
            UserChooses(Form.DATABITS, 3);
            UserChooses(Form.FLOWSETTING, 1);
            return PressOk(Form);
        });
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), GetParam().Message);
    }
    GetParam().Check(*Port, before);
    EXPECT_TRUE(Shown.isNull());
    EXPECT_EQ(Application->ComponentCount(), components);
}

INSTANTIATE_TEST_SUITE_P(
    Setters, ConfigDialogRefusal,
    testing::Values(
        Refusal{"AnOpenPortRefusesThePortNumberFirst", [](TVaComm& Port, PseudoTerminal&) { Port.Open(); },
                CommMessage::PortOpen,
                [](const TVaComm& Port, const PortSettings& Before) {
                    // The port number is refused first, so none of the other choices gets written.
                    EXPECT_TRUE(PortSettings::Of(Port) == Before);
                    // The refusal leaves the port open as it was.
                    EXPECT_TRUE(Port.Active());
                }},
        Refusal{"TheFlowControlRefused",
                [](TVaComm& Port, PseudoTerminal&) {
                    // Every flow change raises from its change notice.
                    Port.FlowControl()->OnChange = [](TObject*) {
                        throw EVaCommError("Error writing dcb (22), Invalid argument");
                    };
                },
                "Error writing dcb (22), Invalid argument",
                [](const TVaComm& Port, const PortSettings& Before) {
                    PortSettings expected = Before;
                    expected.Baudrate = br9600;
                    expected.Parity = paEven;
                    expected.Stopbits = sb2;
                    // Port number, rate, parity, stop bits and data bits are written before the
                    // flow entry; from that entry only DTR is stored, so RTS keeps its earlier
                    // value.
                    expected.Databits = db7;
                    expected.ControlDtr = dtrEnabled; // stored, then its notice raised
                    EXPECT_TRUE(PortSettings::Of(Port) == expected);
                }}),
    testing_support::CaseName());

} // namespace
