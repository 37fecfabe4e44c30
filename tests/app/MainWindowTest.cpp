#include "app/Unit1.h"
#include "platform/gui/Application.h"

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

using namespace testing_support;

namespace {

struct ShownBox {
    std::string Text;
    std::string Caption;
    unsigned Flags;
};

// The main window as the program builds it, with message boxes answered by the test.
class MainWindow : public testing::Test {
protected:
    MainWindow()
    {
        Application->MessageBoxHook = [this](const std::string& Text, const std::string& Caption, unsigned Flags) {
            Boxes.push_back({Text, Caption, Flags});
            return IDOK;
        };
        Form = std::make_unique<TForm1>(nullptr);
        Form->Show();
    }
    ~MainWindow() override
    {
        Form.reset();
        Application->MessageBoxHook = nullptr;
    }

    void PressComSelect() { QTest::mouseClick(Form->Button1->Widget(), Qt::LeftButton); }

    ScopedDeviceDirectory Devices;
    std::vector<ShownBox> Boxes;
    std::unique_ptr<TForm1> Form;
};

TEST_F(MainWindow, ShowsItsStoredDescription)
{
    EXPECT_TRUE(Form->Widget()->isVisible());
    EXPECT_EQ(Form->Caption(), "Talmorin Terminal");
    EXPECT_EQ(Form->ClientWidth(), 734);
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
    for (int i = 0; i < Form->ComponentCount(); ++i)
        names.push_back(Form->Components(i)->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Image1", "Label1", "Label2", "Label3", "VaTerminal1", "Button1", "VaComm1",
                                              "VaTTYEmulation1", "PopupMenu1", "SaveDialog1"}));
}

TEST_F(MainWindow, StoredFontNamesResolveToInstalledFaces)
{
    EXPECT_EQ(Form->Label3->Font().Name(), "Tahoma");
    EXPECT_EQ(Form->Label3->Font().Height(), -16);
    const QFontInfo heading(Form->Label3->Widget()->font());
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
    ExceptionRecorder recorder;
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
    pty.Send("$GPGGA,,,,,,0,,,,M,,M,,*66\r\n");
    Form.reset();
    EXPECT_TRUE(Boxes.empty());
    TVaComm next(nullptr);
    next.SetPortNum(7);
    next.Open(); // the device was released
    EXPECT_TRUE(next.Active());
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
    EXPECT_EQ(Application->MainForm(), nullptr);
}

} // namespace
