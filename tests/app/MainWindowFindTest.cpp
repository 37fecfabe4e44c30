// Find in the program's window, as a user reaches it over a device on COM7: the
// shortcut and the menu entry, the bar under the pane, what it finds, the view moved
// to it and drawn marked, Enter and Shift+Enter, and the keys typed after it closed.
#include "app/Unit1.h"
#include "platform/gui/Application.h"

#include "DrawnCell.h"
#include "NamedCase.h"
#include "PaneUser.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace testing_support;

namespace {

constexpr TColor Orange = 0x00A5FF;
// "$GPTXT,01,01,02," before each sentence's text.
constexpr int TextColumn = 16;

std::string Sentence(const std::string& Text)
{
    return "$GPTXT,01,01,02," + Text + "*00\r\n";
}

std::string Numbered(int From, int Count)
{
    std::string text;
    for (int i = From; i < From + Count; ++i)
        text += Sentence("sentence " + std::to_string(i));
    return text;
}

// 100 sentences, "Rare Word", 200 more, "fresh word" and the last five: "Rare Word"
// is logical line 207, in the history, and "fresh word" line 6, on the screen.
std::string History()
{
    return Numbered(0, 100) + Sentence("Rare Word") + Numbered(100, 200) + Sentence("fresh word") + Numbered(300, 5);
}

class FindWindow : public testing::Test {
protected:
    FindWindow()
    {
        Application->MessageBoxHook = [](const std::string&, const std::string&, unsigned) { return IDOK; };
        Form = std::make_unique<TForm1>(nullptr);
        Form->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form->Widget()));
        Devices.Link("COM7", Far.SlavePath());
        Form->VaComm1->Open();
        EXPECT_TRUE(Form->VaComm1->Active());
        Stored = QSize(Form->ClientWidth(), Form->ClientHeight());
    }
    ~FindWindow() override
    {
        Form.reset();
        Application->MessageBoxHook = nullptr;
    }

    TVaTerminal& Terminal() const { return *Form->VaTerminal1; }
    views::FindBar& Bar() const { return Form->Finder().Bar(); }

    // The far side writes Data from a thread of its own while this thread hands the
    // blocks to the pane; returns once the line above the caret is Last.
    void Arrive(const std::string& Data, const std::string& Last)
    {
        std::thread farSide([&] { Far.Send(Data); });
        const bool done = WaitWithEvents([&] { return Terminal().CaretX() == 0 && PaneLine(Terminal(), 1) + "\r\n" == Last; });
        farSide.join();
        ASSERT_TRUE(done) << Last;
    }

    void Focus() { ClickIntoPane(Form->Widget(), Terminal()); }

    void OpenWithTheShortcut()
    {
        Focus();
        QTest::keyClick(Terminal().Widget(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(Bar().isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Bar().Field()->hasFocus(); }));
    }

    // The bar sits under the pane, which kept its cells: the window grew instead.
    void ExpectBarUnderThePane()
    {
        EXPECT_TRUE(WaitWithEvents([&] { return Form->ClientHeight() > Stored.height(); }));
        EXPECT_EQ(Terminal().Columns(), 82);
        EXPECT_EQ(Terminal().Rows(), 25);
        const QRect pane = Terminal().Widget()->geometry();
        EXPECT_GT(Bar().geometry().top(), pane.bottom());
        EXPECT_LE(Bar().geometry().bottom(), Form->ClientHeight());
        EXPECT_EQ(Bar().geometry().left(), pane.left());
    }

    bool Drawn() const { return !Terminal().PaintPending(); }

    // Escape closes the bar; the pane has the focus, the window its size, and what is
    // typed into the pane arrives unchanged.
    void CloseAndType()
    {
        QTest::keyClick(Bar().Field(), Qt::Key_Escape);
        EXPECT_TRUE(Bar().isHidden());
        EXPECT_FALSE(Terminal().Finding());
        EXPECT_TRUE(QTest::qWaitFor([&] { return Terminal().Focused(); }));
        EXPECT_TRUE(WaitWithEvents([&] { return Form->ClientHeight() == Stored.height(); }));
        EXPECT_EQ(Terminal().Rows(), 25);
        QTest::keyClicks(Terminal().Widget(), "$PUBX,00*33");
        QTest::keyClick(Terminal().Widget(), Qt::Key_Return);
        QTest::keyClick(Terminal().Widget(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(Terminal().Widget(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(Terminal().Widget(), Qt::Key_Escape);
        const std::string expected = "$PUBX,00*33\r\n\x03\x06\x1B";
        std::string received;
        EXPECT_TRUE(WaitWithEvents([&] {
            Far.ReceiveWaiting(received, expected.size());
            return received.size() >= expected.size();
        }));
        EXPECT_EQ(received, expected);
    }

    ScopedDeviceDirectory Devices;
    PseudoTerminal Far;
    std::unique_ptr<TForm1> Form;
    QSize Stored;
};

struct FindCase : NamedCase {
    const char* Text;
    bool MatchCase;
    const char* Status;
    // The logical line of the match shown first; -1 without one.
    int Line;
};

class FindCases : public FindWindow, public testing::WithParamInterface<FindCase> {};

TEST_P(FindCases, TheBarFindsTheNewestMatchAndTheViewShowsItMarked)
{
    const FindCase& c = GetParam();
    Arrive(History(), Numbered(304, 1));
    OpenWithTheShortcut();
    ExpectBarUnderThePane();
    if (c.MatchCase)
        QTest::mouseClick(Bar().MatchCase(), Qt::LeftButton, {}, QPoint(4, Bar().MatchCase()->height() / 2));
    EXPECT_EQ(Bar().MatchCase()->isChecked(), c.MatchCase);
    QTest::keyClicks(Bar().Field(), c.Text);
    EXPECT_EQ(Bar().Status().toStdString(), c.Status);
    if (c.Line < 0) {
        ASSERT_TRUE(WaitWithEvents([&] { return Drawn(); }));
        const QImage picture = Terminal().DrawBuffer().Image().convertToFormat(QImage::Format_RGB32);
        for (TColor mark : {Orange, clYellow}) {
            const QRgb colour = ColorToQColor(mark).rgb();
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    ASSERT_NE(picture.pixel(x, y), colour) << "nothing is marked";
        }
    } else {
        EXPECT_LE(Terminal().ViewOffset(), c.Line);
        EXPECT_GT(Terminal().ViewOffset() + Terminal().Rows(), c.Line);
        ASSERT_TRUE(WaitWithEvents([&] { return Drawn(); }));
        const int length = static_cast<int>(std::string(c.Text).size());
        for (int x = TextColumn; x < TextColumn + length; ++x)
            EXPECT_TRUE(CellDrawnWith(Terminal(), x, c.Line, Orange)) << "column " << x;
        EXPECT_FALSE(CellDrawnWith(Terminal(), TextColumn + length, c.Line, Orange));
    }
    CloseAndType();
}

INSTANTIATE_TEST_SUITE_P(Texts, FindCases,
                         testing::Values(FindCase{{"InTheHistory"}, "rare word", false, "1 of 1", 207},
                                         FindCase{{"InTheHistoryWithCase"}, "Rare Word", true, "1 of 1", 207},
                                         FindCase{{"NoneWithCase"}, "RARE WORD", true, "No matches", -1},
                                         FindCase{{"OnTheScreen"}, "FRESH", false, "1 of 1", 6},
                                         FindCase{{"NoneAtAll"}, "zebra", false, "No matches", -1},
                                         FindCase{{"ManyNewestFirst"}, "SENTENCE 30", false, "1 of 6", 1}),
                         CaseName());

TEST_F(FindWindow, EnterAndShiftEnterGoToTheOlderAndNewerMatchAndWrapWithANote)
{
    Arrive(History(), Numbered(304, 1));
    ChooseFromPaneMenu(Terminal(), "&Find\u2026");
    ASSERT_TRUE(Bar().isVisible());
    QTest::keyClicks(Bar().Field(), "word");
    EXPECT_EQ(Bar().Status(), "1 of 2");
    EXPECT_EQ(Terminal().ViewOffset(), 0) << "\"fresh word\" is on the screen";

    struct Step {
        Qt::KeyboardModifiers Keys;
        const char* Status;
        int Line;
    };
    const Step steps[] = {{Qt::NoModifier, "2 of 2", 207},
                          {Qt::NoModifier, "1 of 2 (wrapped to the newest)", 6},
                          {Qt::ShiftModifier, "2 of 2 (wrapped to the oldest)", 207},
                          {Qt::ShiftModifier, "1 of 2", 6}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Status);
        QTest::keyClick(Bar().Field(), Qt::Key_Return, s.Keys);
        EXPECT_EQ(Bar().Status().toStdString(), s.Status);
        EXPECT_LE(Terminal().ViewOffset(), s.Line);
        EXPECT_GT(Terminal().ViewOffset() + Terminal().Rows(), s.Line);
        ASSERT_TRUE(WaitWithEvents([&] { return Drawn(); }));
        EXPECT_TRUE(CellDrawnWith(Terminal(), TextColumn + 6, s.Line, Orange));
    }

    // A match that arrives while the bar is open counts, and the current one stays.
    Arrive(Sentence("last word"), Sentence("last word"));
    EXPECT_TRUE(WaitWithEvents([&] { return Bar().Status() == "2 of 3"; })) << Bar().Status().toStdString();

    // The close button closes the bar as Escape does.
    QTest::mouseClick(Bar().CloseButton(), Qt::LeftButton);
    EXPECT_TRUE(Bar().isHidden());
    OpenWithTheShortcut();
    EXPECT_EQ(Bar().Field()->selectedText(), "word") << "the last text, ready to be typed over";
    EXPECT_EQ(Bar().Status(), "1 of 3");
    CloseAndType();
}

} // namespace
