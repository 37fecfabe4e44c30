// The view into the history beyond the scroll bar: held while data arrive, paused,
// moved by keys and the wheel, and the keyboard's context menu.
#include "TerminalFixture.h"

#include "platform/gui/Menus.h"

#include <QMenu>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using terminal_testing::LineText;
using terminal_testing::TerminalWindow;

namespace {

class ScrollBack : public TerminalWindow {
protected:
    // Lines "line From" .. "line From+Count-1" arrive as one block, as a port hands it.
    void Arrive(int From, int Count)
    {
        std::string block;
        for (int i = From; i < From + Count; ++i)
            block += "line " + std::to_string(i) + "\r\n";
        Terminal->AddControlBytes(block, clWhite, clBlack);
    }

    // The texts of the rows the view shows, top to bottom.
    std::vector<std::string> ViewRows() const
    {
        std::vector<std::string> rows;
        // Goes from the highest logical line shown down to ViewOffset, so front() is the top row
        // and back() the bottom row.
        for (int y = Terminal->ViewOffset() + Terminal->Rows() - 1; y >= Terminal->ViewOffset(); --y)
            rows.push_back(LineText(*Terminal, y));
        return rows;
    }

    QImage Picture() const { return Terminal->DrawBuffer().Image().copy(); }

    // The picture a full repaint of the view makes now.
    QImage Repainted()
    {
        // Forces a full repaint. Comparing its result with the picture drawn step by step shows
        // that the steps drew the same.
        Terminal->InvalidateView();
        Settle();
        return Picture();
    }

    // Turns the wheel over the pane by Delta (120 a notch, away from the user); whether
    // the pane took it.
    bool Wheel(int Delta)
    {
        const QPointF at(10, 10);
        // Gives the wheel delta (0, Delta) as the angle delta, with no pixel delta and no
        // inversion.
        QWheelEvent event(at, Terminal->Widget()->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Terminal->Widget(), &event);
        return event.isAccepted();
    }
};

TEST_F(ScrollBack, AnAnchoredViewKeepsItsLinesAndCountsTheNewOnes)
{
    Terminal->SetAnchorView(true);
    int told = 0;
    Terminal->OnViewChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Terminal);
        ++told;
    };
    Arrive(0, 100);
    Settle();
    Terminal->SetViewOffset(10);
    Settle();
    EXPECT_EQ(Terminal->LinesBelow(), 0);
    const std::vector<std::string> rows = ViewRows();
    EXPECT_EQ(rows.back(), "line 90");
    const QImage picture = Picture();
    told = 0;

    Arrive(100, 5);
    // The five new lines raise the offset from 10 to 15, so the same rows stay in view and
    // LinesBelow counts 5.
    EXPECT_EQ(Terminal->ViewOffset(), 15);
    EXPECT_EQ(Terminal->LinesBelow(), 5);
    EXPECT_EQ(told, 1) << "once for the block";
    // The scroll bar counts from the oldest end: 250 − 15.
    EXPECT_EQ(Terminal->ScrollBar().Position(), 250 - 15);
    EXPECT_EQ(ViewRows(), rows);
    EXPECT_TRUE(Runs.empty()) << "nothing in view changed";
    Settle();
    EXPECT_EQ(Picture(), picture);
    EXPECT_EQ(Repainted(), picture);
}

TEST_F(ScrollBack, WithoutAnAnchorTheViewKeepsItsDistanceFromTheNewestLine)
{
    Arrive(0, 100);
    Settle();
    Terminal->SetViewOffset(10);
    Settle();
    Arrive(100, 5);
    EXPECT_EQ(Terminal->ViewOffset(), 10);
    EXPECT_EQ(Terminal->LinesBelow(), 0);
    EXPECT_EQ(ViewRows().back(), "line 95");
    Settle();
    const QImage picture = Picture();
    EXPECT_EQ(Repainted(), picture);
}

TEST_F(ScrollBack, AtTheHistorysEndAnAnchoredViewMovesWithTheOldestLines)
{
    Terminal->SetAnchorView(true);
    Terminal->SetScrollBackRows(40);
    Arrive(0, 100);
    Settle();
    Terminal->SetViewOffset(38);
    Settle();
    Arrive(100, 5);
    EXPECT_EQ(Terminal->ViewOffset(), 40);
    EXPECT_EQ(ViewRows().front(), "line 41") << "the oldest line the history keeps";
    Settle();
    const QImage picture = Picture();
    EXPECT_EQ(Repainted(), picture) << "the three lines the view moved were drawn";
}

TEST_F(ScrollBack, ReachingTheNewestLinesEndsTheCount)
{
    Terminal->SetAnchorView(true);
    Arrive(0, 100);
    Terminal->SetViewOffset(10);
    Arrive(100, 3);
    EXPECT_EQ(Terminal->LinesBelow(), 3);
    Terminal->SetViewOffset(0);
    EXPECT_EQ(Terminal->LinesBelow(), 0);
    Arrive(103, 2);
    EXPECT_EQ(Terminal->ViewOffset(), 0) << "at the newest lines the view follows them";
    // Leaving the newest lines starts a new count: LinesBelow is 0 until the next line arrives,
    // then 1.
    Terminal->SetViewOffset(1);
    EXPECT_EQ(Terminal->LinesBelow(), 0);
    Arrive(105, 1);
    EXPECT_EQ(Terminal->LinesBelow(), 1);
}

TEST_F(ScrollBack, APausedViewDrawsNothingAndResumingShowsTheNewestLines)
{
    Arrive(0, 50);
    Settle();
    Terminal->SetPaused(true);
    const QImage picture = Picture();
    const std::vector<std::string> rows = ViewRows();
    Arrive(50, 30);
    Terminal->AddControlBytes("partial", clWhite, clBlack);
    EXPECT_TRUE(Runs.empty());
    Settle();
    EXPECT_EQ(Picture(), picture);
    // The 30 new lines raise the offset to 30 while paused, and none of them is drawn.
    EXPECT_EQ(Terminal->ViewOffset(), 30);
    EXPECT_EQ(Terminal->LinesBelow(), 30);
    const std::vector<std::string> now = ViewRows();
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.end() - 1), std::vector<std::string>(now.begin(), now.end() - 1))
        << "the rows above the line being written at the pause";

    // Moving the paused view draws it whole where it goes.
    Terminal->SetViewOffset(31);
    Settle();
    EXPECT_EQ(ViewRows().back(), "line 49");
    QImage moved = Picture();
    EXPECT_EQ(Repainted(), moved);

    Terminal->SetPaused(false);
    // Resuming clears the offset and the count, and the picture shows the newest lines.
    EXPECT_EQ(Terminal->ViewOffset(), 0);
    EXPECT_EQ(Terminal->LinesBelow(), 0);
    Settle();
    EXPECT_EQ(ViewRows().back(), "partial");
    moved = Picture();
    EXPECT_EQ(Repainted(), moved);
}

TEST_F(ScrollBack, PausingAScrolledBackViewGoesOnCounting)
{
    Terminal->SetAnchorView(true);
    Arrive(0, 100);
    Terminal->SetViewOffset(10);
    Arrive(100, 3);
    Terminal->SetPaused(true);
    // Pausing keeps the count of 3; two more lines make it 5 and the offset 15.
    EXPECT_EQ(Terminal->LinesBelow(), 3);
    Arrive(103, 2);
    EXPECT_EQ(Terminal->LinesBelow(), 5);
    EXPECT_EQ(Terminal->ViewOffset(), 15);
    Terminal->SetPaused(false);
    EXPECT_EQ(Terminal->LinesBelow(), 0);
    EXPECT_EQ(Terminal->ViewOffset(), 0);
}

TEST_F(ScrollBack, AHeldViewKeepsItsLinesWhenRowsChange)
{
    Arrive(0, 100);
    Terminal->SetViewOffset(10);
    Terminal->SetRows(30);
    // An unanchored view goes back to offset 0 when the rows change.
    EXPECT_EQ(Terminal->ViewOffset(), 0) << "the classic view goes back to the newest lines";

    Terminal->SetAnchorView(true);
    Terminal->SetViewOffset(10);
    Terminal->SetRows(35);
    EXPECT_EQ(Terminal->ViewOffset(), 10);
    EXPECT_EQ(ViewRows().back(), "line 90");
    EXPECT_EQ(ViewRows().front(), "line 56");
    Terminal->SetScrollBackRows(300);
    EXPECT_EQ(Terminal->ViewOffset(), 10);
    // Enlarging the history keeps the offset; the scroll bar position becomes 300 − 10.
    EXPECT_EQ(Terminal->ScrollBar().Position(), 300 - 10);
    Settle();
    const QImage picture = Picture();
    EXPECT_EQ(Repainted(), picture);
}

TEST_F(ScrollBack, ViewKeysMoveTheViewAndReachNothingElse)
{
    Terminal->SetViewKeys(true);
    std::vector<std::uint16_t> seen;
    Terminal->OnKeyDown = [&](TObject*, std::uint16_t& Key, TShiftState) {
        // Skips the key-down of the modifiers themselves, so seen holds only the main keys.
        if (Key != VK_SHIFT && Key != VK_CONTROL)
            seen.push_back(Key);
    };
    Arrive(0, 100);
    Focus();
    struct Press {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Offset;
        bool Paused;
    };
    // With 25 rows, Shift+PgUp moves by 24, Shift+Home goes to the oldest line at 250, and
    // Shift+End goes back to 0. PgUp alone and Ctrl+Shift+PgUp are no view keys: they leave the
    // offset alone and reach OnKeyDown.
    const Press presses[] = {
        {"Shift+PgUp", Qt::Key_PageUp, Qt::ShiftModifier, 24, false},
        {"Shift+PgUp again", Qt::Key_PageUp, Qt::ShiftModifier, 48, false},
        {"Shift+PgDn", Qt::Key_PageDown, Qt::ShiftModifier, 24, false},
        {"PgUp alone", Qt::Key_PageUp, Qt::NoModifier, 24, false},
        {"Ctrl+Shift+PgUp", Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier, 24, false},
        {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier, 250, false},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, 0, false},
        {"Pause", Qt::Key_Pause, Qt::NoModifier, 0, true},
        {"Pause again", Qt::Key_Pause, Qt::NoModifier, 0, false},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.Name);
        QTest::keyClick(Terminal->Widget(), press.Key, press.Modifiers);
        EXPECT_EQ(Terminal->ViewOffset(), press.Offset);
        EXPECT_EQ(Terminal->Paused(), press.Paused);
    }
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{VK_PRIOR, VK_PRIOR})) << "PgUp alone and with Ctrl+Shift only";
}

TEST_F(ScrollBack, WithoutViewKeysTheKeysAndTheWheelDoNothing)
{
    Arrive(0, 100);
    Focus();
    QTest::keyClick(Terminal->Widget(), Qt::Key_PageUp, Qt::ShiftModifier);
    QTest::keyClick(Terminal->Widget(), Qt::Key_Pause);
    // With view keys off, the pane does not accept the wheel event either.
    EXPECT_FALSE(Wheel(120));
    EXPECT_EQ(Terminal->ViewOffset(), 0);
    EXPECT_FALSE(Terminal->Paused());
}

TEST_F(ScrollBack, TheWheelMovesThreeLinesANotch)
{
    Terminal->SetViewKeys(true);
    Arrive(0, 100);
    EXPECT_TRUE(Wheel(120));
    EXPECT_EQ(Terminal->ViewOffset(), 3);
    Wheel(60);
    Wheel(60);
    // A notch (120) moves 3 lines, and two half notches of 60 add up to one. The final −240 is two
    // notches back: 6 − 6 = 0.
    EXPECT_EQ(Terminal->ViewOffset(), 6) << "half notches add up";
    Wheel(-240);
    EXPECT_EQ(Terminal->ViewOffset(), 0);
}

TEST_F(ScrollBack, TypingACharacterBringsTheNewestLinesBack)
{
    TVaTTYEmulation tty(nullptr);
    Terminal->SetEmulation(&tty);
    Terminal->SetAnchorView(true);
    Arrive(0, 100);
    Focus();
    Terminal->SetViewOffset(10);
    // F1 types no character, so the view stays where it is.
    QTest::keyClick(Terminal->Widget(), Qt::Key_F1);
    EXPECT_EQ(Terminal->ViewOffset(), 10) << "a key that types nothing";
    QTest::keyClick(Terminal->Widget(), Qt::Key_A);
    EXPECT_EQ(Terminal->ViewOffset(), 0);

    Terminal->SetViewOffset(10);
    Terminal->SetPaused(true);
    QTest::keyClick(Terminal->Widget(), Qt::Key_A);
    // While paused, even a typed character leaves the view at 10.
    EXPECT_EQ(Terminal->ViewOffset(), 10) << "a pause holds until resumed";
    Terminal->SetEmulation(nullptr);
}

TEST_F(ScrollBack, TheDrawnCopyKeepsOnlyTheScreenAndTheView)
{
    Terminal->SetScrollBackRows(10000);
    Arrive(0, 1000);
    Settle();
    Terminal->SetViewOffset(500);
    Settle();
    auto stored = [&] {
        int lines = 0;
        for (int y = 0; y < Terminal->OldBuffer().Height(); ++y)
            lines += Terminal->OldBuffer().StoredLine(y) != nullptr;
        return lines;
    };
    // Only the lines on screen and in view keep stored copies: at offset 500 that is two screens'
    // worth, and at offset 0 one.
    EXPECT_EQ(stored(), 2 * Terminal->Rows());
    Terminal->SetViewOffset(0);
    Settle();
    EXPECT_EQ(stored(), Terminal->Rows());
}

// Asks for the context menu with a key; the menu that comes up.
class KeyboardMenu : public TerminalWindow, public testing::WithParamInterface<std::pair<Qt::Key, Qt::KeyboardModifiers>> {
protected:
    KeyboardMenu()
    {
        // A popup menu with one item, set as the terminal's popup menu.
        Menu = new TPopupMenu(Form.get());
        auto* item = new TMenuItem(Menu);
        item->SetCaption("&Item");
        Terminal->SetPopupMenu(Menu);
    }
    // Closes the menu the test opened.
    ~KeyboardMenu() override { Menu->Menu()->close(); }

    TPopupMenu* Menu = nullptr;
};

TEST_P(KeyboardMenu, OpensThePopupMenuAtTheCaret)
{
    Focus();
    Terminal->GotoXY(5, 3);
    int popups = 0;
    Menu->OnPopup = [&](TObject*) { ++popups; };
    QTest::keyClick(Terminal->Widget(), GetParam().first, GetParam().second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Menu->Menu()->isVisible(); }));
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(Menu->PopupComponent(), Terminal);
    // The expected spot is one pixel below the bottom-left corner of the caret's cell (5, 3), in
    // global coordinates.
    const QPoint caret = Terminal->CellRect(5, 3).bottomLeft() + QPoint(0, 1);
    EXPECT_EQ(Menu->Menu()->pos(), Terminal->Widget()->mapToGlobal(caret));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardMenu,
                         testing::Values(std::make_pair(Qt::Key_Menu, Qt::KeyboardModifiers(Qt::NoModifier)),
                                         std::make_pair(Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier))),
                         [](const auto& Info) { return Info.param.first == Qt::Key_Menu ? "Menu" : "ShiftF10"; });

TEST_F(ScrollBack, F10AloneBringsNoMenu)
{
    auto* menu = new TPopupMenu(Form.get());
    Terminal->SetPopupMenu(menu);
    Focus();
    QTest::keyClick(Terminal->Widget(), Qt::Key_F10);
    // Runs any queued events first, so a popup that F10 had asked for would be visible by now.
    QApplication::processEvents();
    EXPECT_FALSE(menu->Menu()->isVisible());
}

} // namespace
