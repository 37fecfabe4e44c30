/*
 * Checks the terminal's caret and focus handling in a real window, with a button placed after the
 * terminal in tab order so a test can take the focus away and give it back. The caret is created
 * on focus and destroyed on focus loss, and its rectangle follows the caret cell and the cursor
 * type. The terminal's blink time reaches the process-wide caret blink time only while it holds
 * the focus, and the fixture resets that setting afterwards. Mouse clicks and the WantAllKeys
 * switch decide whether the terminal keeps the focus and receives Tab and arrow keys.
 */
#include "TerminalFixture.h"

#include "platform/gui/Caret.h"
#include "platform/gui/Controls.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <limits>

using terminal_testing::TerminalWindow;

namespace {

// Timeout in milliseconds for qWaitFor, since focus changes and blinking arrive through the event
// loop.
constexpr int Deadline = 20000;

// A terminal and, after it in tab order, a button to take the focus away.
class CaretAndFocus : public TerminalWindow {
protected:
    CaretAndFocus()
    {
        Button = new TButton(Form.get());
        Button->SetParent(Form.get());
        Button->SetBounds(700, 10, 60, 30);
        Button->SetCaption("Other");
    }
    // The blink time is a process-wide setting that several tests change, so each test ends by
    // setting it back to 530.
    ~CaretAndFocus() override { SetCaretBlinkTime(530); }

    void FocusButton()
    {
        Button->Widget()->setFocus();
        // Focus moves asynchronously, so the call waits until the terminal reports that it has
        // lost it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Terminal->Focused(); }, Deadline));
    }

    QRect CellRect(int X, int Y) const
    {
        // Row Y counts up from the bottom: with a TextHeight of 400 and a LineHeight of 16, row 2
        // has its top at 400 - 3 * 16 = 352.
        return QRect(X * Terminal->CharWidth(), Terminal->TextHeight() - (Y + 1) * Terminal->LineHeight(),
                     Terminal->CharWidth(), Terminal->LineHeight());
    }

    TButton* Button = nullptr;
};

TEST_F(CaretAndFocus, ABlockCaretCoversTheCaretCellWhileFocused)
{
    FocusButton();
    // No caret exists while the terminal is unfocused; getting the focus creates and shows it.
    EXPECT_FALSE(Terminal->CaretCreated());
    Focus();
    EXPECT_TRUE(Terminal->CaretCreated());
    EXPECT_TRUE(Terminal->CaretShown());
    EXPECT_EQ(Terminal->Caret().Rect(), QRect(0, (Terminal->Rows() - 1) * Terminal->LineHeight(),
                                              Terminal->CharWidth(), Terminal->LineHeight()));
    Terminal->AddControlText(u"abc", clWhite, clBlack);
    // After three characters the caret sits in column 3 of the bottom row.
    EXPECT_EQ(Terminal->Caret().Rect(), CellRect(3, 0));
    EXPECT_TRUE(Terminal->Caret().Shown());
}

TEST_F(CaretAndFocus, AnUnderlineCaretIsTheCellsLowestTwoPixelRows)
{
    Terminal->SetCursorType(crsUnderline);
    FocusButton();
    Focus();
    Terminal->GotoXY(5, 2);
    const QRect cell = CellRect(5, 2);
    EXPECT_EQ(Terminal->CaretHeight(), 2);
    // QRect::bottom() is the last pixel row of the cell, so bottom() - 1 with a height of 2 covers
    // its lowest two rows.
    EXPECT_EQ(Terminal->Caret().Rect(), QRect(cell.left(), cell.bottom() - 1, cell.width(), 2));
}

TEST_F(CaretAndFocus, TheBlinkTimeAppliesOnlyWhileFocused)
{
    FocusButton();
    SetCaretBlinkTime(530);
    ASSERT_EQ(GetCaretBlinkTime(), 530);
    Terminal->SetBlinkTime(300);
    // While unfocused, the new blink time is only stored and the system value stays as it was.
    EXPECT_EQ(GetCaretBlinkTime(), 530) << "not focused: stored only";
    Focus();
    EXPECT_EQ(GetCaretBlinkTime(), 300);
    Terminal->SetBlinkTime(250);
    EXPECT_EQ(GetCaretBlinkTime(), 250);
    FocusButton();
    // Losing the focus puts the earlier system blink time back and destroys the caret.
    EXPECT_EQ(GetCaretBlinkTime(), 530);
    EXPECT_FALSE(Terminal->CaretCreated());
    EXPECT_FALSE(Terminal->Caret().Shown());
}

TEST_F(CaretAndFocus, ABlinkTimeTooLongForTheSystemMeansNoBlink)
{
    struct Setting {
        int BlinkTime;
        int SystemBlinkTime;
    };
    // most is INT_MAX / 2; any value above it, and any negative value, sets the system blink time
    // to 0, while BlinkTime still reads back exactly what was set.
    const int most = std::numeric_limits<int>::max() / 2;
    const Setting settings[] = {
        {most, most},
        {most + 1, 0},
        {2000000000, 0},
        {std::numeric_limits<int>::max(), 0},
        {-5, 0},
    };
    Focus();
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.BlinkTime);
        Terminal->SetBlinkTime(setting.BlinkTime);
        EXPECT_EQ(Terminal->BlinkTime(), setting.BlinkTime);
        EXPECT_EQ(GetCaretBlinkTime(), setting.SystemBlinkTime);
    }
}

TEST_F(CaretAndFocus, TheDefaultCaretBlinksEvery200Milliseconds)
{
    FocusButton();
    Focus();
    EXPECT_EQ(Terminal->BlinkTime(), 200);
    EXPECT_EQ(GetCaretBlinkTime(), 200);
    ASSERT_TRUE(Terminal->Caret().Visible());
    // The default 200 ms blink is seen as the caret becoming invisible and then visible again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Terminal->Caret().Visible(); }, Deadline));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Terminal->Caret().Visible(); }, Deadline));
}

TEST_F(CaretAndFocus, NoCaretIsEverShownWithCursorTypeNone)
{
    Terminal->SetCursorType(crsNone);
    FocusButton();
    Focus();
    EXPECT_FALSE(Terminal->CaretCreated());
    Terminal->AddControlText(u"text\r\n", clWhite, clBlack);
    // Neither painting nor scrolling shows a caret under crsNone.
    Terminal->Paint();
    Terminal->InsertAndScrollF(2);
    EXPECT_FALSE(Terminal->Caret().Shown());
    EXPECT_FALSE(Terminal->CaretShown());
}

TEST_F(CaretAndFocus, ANewCursorTypeWhileFocusedShowsAtTheNextDrawing)
{
    Focus();
    Terminal->SetCursorType(crsUnderline);
    EXPECT_TRUE(Terminal->CaretCreated());
    // A new cursor type creates the caret at once, but it is shown only at the next drawing, which
    // AddControlText then causes.
    EXPECT_FALSE(Terminal->Caret().Shown());
    Terminal->AddControlText(u"x", clWhite, clBlack);
    EXPECT_TRUE(Terminal->Caret().Shown());
    EXPECT_EQ(Terminal->Caret().Rect().height(), 2);
}

TEST_F(CaretAndFocus, TheCaretIsDrawnInvertedOverTheText)
{
    Focus();
    Settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Terminal->Caret().Visible(); }, Deadline));
    const QImage shot = Terminal->Widget()->grab().toImage();
    const QRect cell = CellRect(0, 0);
    // Under the caret the black blank cell is drawn white, while the cell next to it stays black.
    EXPECT_EQ(shot.pixel(cell.center()), qRgb(255, 255, 255)) << "a black blank inverted";
    EXPECT_EQ(shot.pixel(CellRect(1, 0).center()), qRgb(0, 0, 0));
}

TEST_F(CaretAndFocus, AClickFocusesTheTerminal)
{
    FocusButton();
    QTest::mouseClick(Terminal->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Terminal->Focused(); }, Deadline));
    EXPECT_TRUE(Terminal->CaretShown());
    const QRect before = Terminal->Caret().Rect();
    // A right click elsewhere keeps the focus and leaves the caret in its cell.
    QTest::mouseClick(Terminal->Widget(), Qt::RightButton, Qt::NoModifier, QPoint(200, 10));
    EXPECT_TRUE(Terminal->CaretShown());
    EXPECT_EQ(Terminal->Caret().Rect(), before) << "a click does not move the caret";
}

TEST_F(CaretAndFocus, TheRightButtonFocusesToo)
{
    FocusButton();
    QTest::mouseClick(Terminal->Widget(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Terminal->Focused(); }, Deadline));
}

TEST_F(CaretAndFocus, WantAllKeysDecidesWhoseTabItIs)
{
    std::u16string typed;
    Terminal->OnKeyPress = [&](TObject*, char16_t& Key) { typed.push_back(Key); };
    Focus();
    Terminal->SetWantAllKeys(true);
    // With WantAllKeys set, Tab goes to OnKeyPress and the focus stays; cleared, Tab moves the
    // focus to the button and OnKeyPress is not called.
    QTest::keyClick(Terminal->Widget(), Qt::Key_Tab);
    EXPECT_TRUE(Terminal->Focused());
    EXPECT_EQ(typed, u"\t");
    Terminal->SetWantAllKeys(false);
    QTest::keyClick(Terminal->Widget(), Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Button->Widget()->hasFocus(); }, Deadline));
    EXPECT_EQ(typed, u"\t");
}

TEST_F(CaretAndFocus, WithoutWantAllKeysTheArrowsMoveTheFocus)
{
    std::vector<std::uint16_t> downs;
    Terminal->OnKeyDown = [&](TObject*, std::uint16_t& Key, TShiftState) { downs.push_back(Key); };
    Focus();
    Terminal->SetWantAllKeys(true);
    QTest::keyClick(Terminal->Widget(), Qt::Key_Down);
    // Qt's Key_Down arrives as VK_DOWN in OnKeyDown only while WantAllKeys is set; otherwise it
    // moves the focus and no key event reaches the terminal.
    EXPECT_EQ(downs, std::vector<std::uint16_t>{VK_DOWN});
    Terminal->SetWantAllKeys(false);
    QTest::keyClick(Terminal->Widget(), Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Button->Widget()->hasFocus(); }, Deadline));
    EXPECT_EQ(downs.size(), 1u);
}

} // namespace
