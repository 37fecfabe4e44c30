// Selecting, copying and pasting in the program's window, as a user does it over a
// device on COM7: the mouse selects, the keys and the menu copy and paste, and what
// is pasted reaches the device as typed.
#include "Com7Window.h"
#include "GuiUser.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace testing_support;

namespace {

std::string Sentence(int Number)
{
    // Without CR LF, as a pane line reads.
    return "$GPTXT,01,01,02,sentence " + std::to_string(Number) + "*00";
}

std::string Sentences(int From, int Count)
{
    std::string text;
    // Each sentence is followed by CR LF.
    for (int i = From; i < From + Count; ++i)
        text += Sentence(i) + "\r\n";
    return text;
}

// Below 200 sentences, the lines the cases select in; logical lines 4 to 1, above the
// caret's empty line. Line 3 holds 0x80 ("€") and 0xE9 ("é").
const std::vector<std::string> Special = {"alpha beta gamma", "\x80uro caf\xE9 \x80\xE9", "trailing blanks      ",
                                          "last line"};
constexpr int Alpha = 4;
constexpr int Euro = 3;
constexpr int Trailing = 2;
constexpr int Last = 1;

// The line above the special lines is sentence 199; Y counts up into the history.
std::string SentenceAt(int Y)
{
    return Sentence(199 - (Y - 5));
}

class SelectionWindow : public Com7Window {
protected:
    SelectionWindow()
    {
        // Opens the port for each test and empties the clipboard, so a copy that fails cannot pass
        // on text left by an earlier test.
        Open();
        QGuiApplication::clipboard()->clear();
    }

    // Mouse events go to the window's QWindow in window coordinates, which At and Over compute.
    QWindow* Window() const { return Form->Widget()->windowHandle(); }

    void ArriveSpecialLines()
    {
        std::string data = Sentences(0, 200);
        for (const std::string& line : Special)
            data += line + "\r\n";
        ASSERT_TRUE(Send(data, [&] { return Terminal().CaretX() == 0 && PaneLine(Terminal(), Last) == "last line"; }));
    }

    // The window point at the left edge of the cell at Column of logical line Y: the
    // boundary before that cell.
    QPoint At(int Column, int Y) const
    {
        const QRect cell = Terminal().CellRect(Column, Y);
        // One pixel right of the cell's left edge, at its middle height, so a press or release
        // lands on the boundary before the cell rather than inside the previous one.
        return Terminal().Widget()->mapTo(Form->Widget(), QPoint(cell.left() + 1, cell.center().y()));
    }
    QPoint Over(int Column, int Y) const
    {
        // The cell's centre, for clicks on a character.
        return Terminal().Widget()->mapTo(Form->Widget(), Terminal().CellRect(Column, Y).center());
    }

    // The first bytes the far side receives, waiting for Count of them.
    std::string Received(std::size_t Count)
    {
        std::string received;
        // Collects from the far side until Count bytes are in or the wait ends, and returns what
        // came.
        EXPECT_TRUE(WaitWithEvents([&] {
            Far.ReceiveWaiting(received, Count);
            return received.size() >= Count;
        }));
        return received;
    }

    // Types a line and Ctrl+C into the pane: the device gets them as always.
    void ExpectTypingArrives()
    {
        QTest::keyClicks(Terminal().Widget(), "$PUBX,00*33");
        QTest::keyClick(Terminal().Widget(), Qt::Key_Return);
        QTest::keyClick(Terminal().Widget(), Qt::Key_C, Qt::ControlModifier);
        // 14 bytes: the 11 typed, CR LF from Return, and 0x03 from Ctrl+C, which the pane sends
        // rather than copies; copying takes Ctrl+Shift+C, Ctrl+Insert or the menu.
        EXPECT_EQ(Received(14), "$PUBX,00*33\r\n\x03");
    }

    bool Painted() const { return !Terminal().PaintPending(); }
};

enum class Gesture { Drag, DragPastTheTop, DoubleClick, TripleClick };
enum class CopyWith { CtrlShiftC, CtrlInsert, Menu };

// One selection case: the gesture, the start and end cell as column and logical line, the way to
// copy, and the text expected. Columns count from 0, so "beta" runs from column 6 to the boundary
// before 10 on "alpha beta gamma".
struct SelectCase {
    const char* Name;
    Gesture How;
    int FromColumn;
    int FromLine;
    int ToColumn;
    int ToLine;
    CopyWith Copy;
    // Empty for the drag into the history, whose text depends on how far it scrolled.
    QString Expected;
};

TEST_F(SelectionWindow, SelectionsCopyTheTextAsShown)
{
    ArriveSpecialLines();
    Focus();
    // Double clicks, triple clicks and the drag past the top use only the From cell, so their To
    // fields are 0, 0.
    const std::vector<SelectCase> cases = {
        {"a drag within a row", Gesture::Drag, 6, Alpha, 10, Alpha, CopyWith::CtrlShiftC, "beta"},
        {"a drag across rows", Gesture::Drag, 11, Alpha, 9, Trailing, CopyWith::CtrlInsert,
         QString::fromUtf8("gamma\n€uro café €é\ntrailing")},
        {"a drag upwards across rows", Gesture::Drag, 4, Last, 6, Alpha, CopyWith::Menu,
         QString::fromUtf8("beta gamma\n€uro café €é\ntrailing blanks\nlast")},
        {"the bytes 0x80 and 0xE9", Gesture::Drag, 10, Euro, 12, Euro, CopyWith::CtrlShiftC, QString::fromUtf8("€é")},
        {"a double click on a word", Gesture::DoubleClick, 13, Alpha, 0, 0, CopyWith::CtrlShiftC, "gamma"},
        {"a double click on a word with 0xE9", Gesture::DoubleClick, 6, Euro, 0, 0, CopyWith::Menu,
         QString::fromUtf8("café")},
        {"a triple click on a line", Gesture::TripleClick, 3, Euro, 0, 0, CopyWith::CtrlInsert,
         QString::fromUtf8("€uro café €é")},
        {"a triple click on trailing blanks", Gesture::TripleClick, 2, Trailing, 0, 0, CopyWith::CtrlShiftC,
         "trailing blanks"},
        {"a drag past the top edge into the history", Gesture::DragPastTheTop, 5, Alpha, 0, 0, CopyWith::CtrlShiftC, {}},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cleared before each case, so a copy that does nothing leaves an empty clipboard rather
        // than the previous case's text.
        QGuiApplication::clipboard()->clear();
        switch (c.How) {
        case Gesture::Drag:
            QTest::mousePress(Window(), Qt::LeftButton, {}, At(c.FromColumn, c.FromLine));
            // The drag passes through a midpoint on the target line before reaching the target, so
            // the pane sees movement before the release.
            QTest::mouseMove(Window(), At((c.FromColumn + c.ToColumn) / 2, c.ToLine));
            QTest::mouseMove(Window(), At(c.ToColumn, c.ToLine));
            QTest::mouseRelease(Window(), Qt::LeftButton, {}, At(c.ToColumn, c.ToLine));
            break;
        case Gesture::DragPastTheTop: {
            QTest::mousePress(Window(), Qt::LeftButton, {}, At(c.FromColumn, c.FromLine));
            // Four pixels above the pane, yet inside the window, hence y >= 0; holding the button
            // there scrolls the view back until at least 8 lines are above.
            const QPoint above = Terminal().Widget()->mapTo(Form->Widget(), QPoint(20, -4));
            ASSERT_GE(above.y(), 0);
            QTest::mouseMove(Window(), above);
            ASSERT_TRUE(WaitWithEvents([&] { return Terminal().ViewOffset() >= 8; })) << "the view scrolls back";
            // Back inside, on the top row's start: the view stops there.
            const QPoint top = Terminal().Widget()->mapTo(Form->Widget(), QPoint(1, 1));
            QTest::mouseMove(Window(), top);
            QTest::mouseRelease(Window(), Qt::LeftButton, {}, top);
            break;
        }
        case Gesture::DoubleClick:
            QTest::mouseDClick(Window(), Qt::LeftButton, {}, Over(c.FromColumn, c.FromLine));
            break;
        case Gesture::TripleClick:
            QTest::mouseDClick(Window(), Qt::LeftButton, {}, Over(c.FromColumn, c.FromLine));
            QTest::mouseClick(Window(), Qt::LeftButton, {}, Over(c.FromColumn, c.FromLine));
            break;
        }
        // Each gesture must leave a selection before copying.
        ASSERT_TRUE(Terminal().HasSelection());
        switch (c.Copy) {
        case CopyWith::CtrlShiftC:
            QTest::keyClick(Terminal().Widget(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        case CopyWith::CtrlInsert: QTest::keyClick(Terminal().Widget(), Qt::Key_Insert, Qt::ControlModifier); break;
        case CopyWith::Menu: ChooseFromPaneMenu(Terminal(), "Cop&y"); break;
        }
        QString expected = c.Expected;
        // The expected text is built from the final view offset: each full line from the top row
        // down to the one above "alpha", joined by newlines, then "alpha", which ends at the
        // boundary before column 5.
        if (c.How == Gesture::DragPastTheTop) {
            // From the top row's start, where the view stopped, down to "alpha".
            const int top = Terminal().ViewOffset() + Terminal().Rows() - 1;
            for (int y = top; y > Alpha; --y)
                expected += QString::fromStdString(SentenceAt(y)) + "\n";
            expected += "alpha";
        }
        EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
        // Shift+End brings the view back to the bottom, so the next case's line numbers meet the
        // cells shown.
        QTest::keyClick(Terminal().Widget(), Qt::Key_End, Qt::ShiftModifier);
    }
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(SelectionWindow, TheSelectionIsDrawnInvertedAndAClickLeavesNone)
{
    ArriveSpecialLines();
    Focus();
    // Double-clicking inside "beta" selects columns 6 to 9.
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, Over(7, Alpha));
    ASSERT_TRUE(Terminal().HasSelection());
    ASSERT_TRUE(WaitWithEvents([&] { return Painted(); }));
    auto background = [&](int Column) {
        return Terminal().DrawBuffer().Image().pixel(Terminal().CellRect(Column, Alpha).topLeft());
    };
    // Selected cells swap the font colour and the pane colour, so column 6's background takes the
    // text colour while column 10, the blank after the word, keeps the paper colour; the two must
    // differ for the check to mean anything.
    const QRgb text = ColorToQColor(Terminal().Font().Color()).rgb();
    const QRgb paper = ColorToQColor(Terminal().Color()).rgb();
    ASSERT_NE(text, paper);
    EXPECT_EQ(background(6), text) << "selected: drawn inverted";
    EXPECT_EQ(background(10), paper) << "the blank after the word";

    // A single click elsewhere clears the selection and keeps focus, and the repaint restores the
    // paper colour.
    QTest::mouseClick(Window(), Qt::LeftButton, {}, Over(3, Euro));
    EXPECT_FALSE(Terminal().HasSelection());
    EXPECT_TRUE(Terminal().Focused());
    ASSERT_TRUE(WaitWithEvents([&] { return Painted(); }));
    EXPECT_EQ(background(6), paper);
    ExpectTypingArrives();
}

TEST_F(SelectionWindow, ASelectionStaysOnItsTextWhileAHundredLinesArrive)
{
    ArriveSpecialLines();
    Focus();
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, Over(7, Alpha));
    ASSERT_TRUE(Terminal().HasSelection());
    // After 100 more sentences, "alpha beta gamma" sits 100 lines further up, at 104; the
    // selection has moved with it and still copies "beta".
    ASSERT_TRUE(Send(Sentences(200, 100), [&] { return PaneLine(Terminal(), 1) == Sentence(299); }));
    EXPECT_EQ(PaneLine(Terminal(), Alpha + 100), Special[0]);
    ASSERT_TRUE(Terminal().HasSelection());
    QTest::keyClick(Terminal().Widget(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "beta");
    ExpectTypingArrives();
}

enum class PasteWith { CtrlShiftV, ShiftInsert, MiddleButton, Menu };

TEST_F(SelectionWindow, AOneLinePasteReachesTheDeviceAsTyped)
{
    Focus();
    const std::vector<std::pair<PasteWith, QString>> ways = {
        {PasteWith::CtrlShiftV, "$PUBX,40,GLL,0,1*5D"},
        {PasteWith::ShiftInsert, QString::fromUtf8("caf\u00e9 \u20ac")},
        {PasteWith::MiddleButton, "$PUBX,00*33"},
        {PasteWith::Menu, QString::fromUtf8("\u03c0 \U0001F600")},
    };
    std::string expected;
    for (const auto& [way, text] : ways) {
        SCOPED_TRACE(text.toStdString());
        QGuiApplication::clipboard()->setText(text);
        switch (way) {
        case PasteWith::CtrlShiftV:
            QTest::keyClick(Terminal().Widget(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        case PasteWith::ShiftInsert: QTest::keyClick(Terminal().Widget(), Qt::Key_Insert, Qt::ShiftModifier); break;
        case PasteWith::MiddleButton: QTest::mouseClick(Window(), Qt::MiddleButton, {}, Over(5, 5)); break;
        case PasteWith::Menu: ChooseFromPaneMenu(Terminal(), "&Paste"); break;
        }
        // Plain ASCII goes as is, and "café €" becomes the bytes E9 and 80. π and the emoji have
        // no Windows-1252 byte, so each becomes one "?", the emoji only once despite its two
        // UTF-16 units.
        expected += way == PasteWith::ShiftInsert ? "caf\xE9 \x80" : way == PasteWith::Menu ? "? ?" : text.toStdString();
    }
    EXPECT_EQ(Received(expected.size()), expected) << "Windows-1252, \"?\" for what it lacks, one per character";
    EXPECT_TRUE(Boxes.empty());
    ExpectTypingArrives();
}

// The port's write queue holds 2 KB: a longer paste goes in pieces as the queue makes
// room, not as one write the queue refuses.
TEST_F(SelectionWindow, APasteLongerThanTheWriteQueueArrivesWhole)
{
    Focus();
    std::string text;
    // Decimal numbers and commas until at least 10,000 bytes, about five times the queue.
    for (int i = 0; text.size() < 10000; ++i)
        text += std::to_string(i) + ",";
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    QTest::keyClick(Terminal().Widget(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // Typed while most of the paste still waits for room: it follows the paste.
    QTest::keyClicks(Terminal().Widget(), "end");
    // The paste's bytes come whole and in order, then the typed "end".
    EXPECT_EQ(Received(text.size() + 3), text + "end");
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    ExpectTypingArrives();
}

TEST_F(SelectionWindow, ATwoLinePasteAsksFirstAndArrivesWithCrLf)
{
    Focus();
    // Two lines, one ended by LF and one by CR. Each ending goes out as CR LF, so 2 × (11 + 2) =
    // 26 bytes, and the count is asked before anything goes.
    QGuiApplication::clipboard()->setText("$PUBX,00*33\n$PUBX,03*30\r");
    std::vector<std::string> asked;
    // Queues "Paste" as the answer to the next box and records the box's text in asked.
    UserAnswersNextBox("Paste", &asked);
    QTest::keyClick(Terminal().Widget(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Send 2 lines (26 bytes) to the port?");
    EXPECT_EQ(Received(26), "$PUBX,00*33\r\n$PUBX,03*30\r\n");
    ExpectTypingArrives();
}

TEST_F(SelectionWindow, CancelSendsNothing)
{
    Focus();
    // Three lines, ended by CR LF, by CR and by nothing; counting CR LF for each line gives 3 × (3
    // + 2) = 15 bytes.
    QGuiApplication::clipboard()->setText("one\r\ntwo\rthree");
    std::vector<std::string> asked;
    // Cancel answers the question, so the paste sends nothing.
    UserAnswersNextBox("Cancel", &asked);
    QTest::keyClick(Terminal().Widget(), Qt::Key_Insert, Qt::ShiftModifier);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Send 3 lines (15 bytes) to the port?");
    // What the device gets next is only what is typed.
    ExpectTypingArrives();
}

} // namespace
