// The pane's history in the program's window, as a user reaches it over a device on
// COM7: the wheel, the keys, the sign, pause, and a pane that grows with the window.
#include "Com7Window.h"
#include "TemporaryDirectory.h"
#include "TestSupport.h"
#include "UserMouse.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// The default wait for conditions that depend on the window's own work.
constexpr auto Generous = std::chrono::seconds(120);

bool WaitFor(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout = Generous)
{
    // Pumps Qt events before each check, so the window receives, paints and resizes while the test
    // waits.
    return WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            return Condition();
        },
        Timeout);
}

// Sentences numbered From .. From+Count-1, each ended by CR LF.
std::string Sentences(int From, int Count)
{
    std::string text;
    // For example, Sentences(3, 2) gives the lines for sentence 3 and sentence 4, each ended by CR
    // LF.
    for (int i = From; i < From + Count; ++i)
        text += "$GPTXT,01,01,02,sentence " + std::to_string(i) + "*00\r\n";
    return text;
}

std::string Sentence(int Number)
{
    std::string text = Sentences(Number, 1);
    // Drops the CR LF, leaving the text as a pane line reads.
    text.resize(text.size() - 2);
    return text;
}

class ScrollBackWindow : public Com7Window {
protected:
    // The text of logical line Y, trailing blanks removed.
    std::string Line(int Y) const
    {
        std::string text;
        // One character per cell. A line of only blanks comes out empty, since find_last_not_of
        // gives npos and npos + 1 wraps to 0.
        for (const TVaTerminalChar& cell : Terminal().Buffer().GetLine(Y))
            text.push_back(cell.Ch);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    // The rows the view shows, top to bottom.
    std::vector<std::string> ViewRows() const
    {
        std::vector<std::string> rows;
        for (int y = Terminal().ViewOffset() + Terminal().Rows() - 1; y >= Terminal().ViewOffset(); --y)
            rows.push_back(Line(y));
        return rows;
    }

    // Sends Data and waits until its last sentence sits above the caret's empty line.
    void Arrive(const std::string& Data, const std::string& Last)
    {
        ASSERT_TRUE(Send(Data, [&] { return Terminal().CaretX() == 0 && Line(1) == Last; })) << Last;
    }

    // With no paint waiting and the scroll-back sign not holding, a picture taken now is final.
    bool Drawn() const { return !Terminal().PaintPending() && !Form->ScrollBackSign1->Holding(); }
    // A deep copy, so later paints cannot change a picture kept for comparison.
    QImage Picture() const { return Terminal().DrawBuffer().Image().copy(); }
    // The picture a full repaint of the view makes now.
    QImage Repainted()
    {
        // Marks the whole view for painting, so comparing against Picture shows whether partial
        // paints left it different from a full repaint.
        Terminal().InvalidateView();
        EXPECT_TRUE(WaitFor([&] { return !Terminal().PaintPending(); }));
        return Picture();
    }

    void Wheel(int Notches)
    {
        const QPointF at(20, 20);
        // 120 units of angle delta per notch, positive meaning away from the user, sent straight
        // to the pane widget at a point inside it.
        QWheelEvent event(at, Terminal().Widget()->mapToGlobal(at), QPoint(), QPoint(0, 120 * Notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Terminal().Widget(), &event);
    }

    std::string SignText() const
    {
        // Empty while the sign is hidden.
        return Form->ScrollBackSign1->isHidden() ? std::string() : Form->ScrollBackSign1->text().toStdString();
    }

    // Right-clicks the pane and chooses the item with this text.
    void ChooseFromMenu(const QString& Text)
    {
        UserRightClicks(Terminal().Widget());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no context menu";
        // Matches the item text exactly, the accelerator's ampersand included.
        for (QAction* action : menu->actions())
            if (action->text() == Text) {
                UserChoosesItem(menu, action);
                return;
            }
        FAIL() << "no item " << Text.toStdString();
    }

    // Types Text into the pane and waits for the device to have it.
    void ExpectTypingArrives()
    {
        Focus();
        // The same 13 bytes, 11 typed plus CR LF from Return, must reach the device, showing that
        // the pane still sends keys after scrolling or pausing.
        QTest::keyClicks(Terminal().Widget(), "$PUBX,00*33");
        QTest::keyClick(Terminal().Widget(), Qt::Key_Return);
        std::string received;
        EXPECT_TRUE(WaitFor([&] {
            Far.ReceiveWaiting(received, 13);
            return received.size() >= 13;
        }));
        EXPECT_EQ(received, "$PUBX,00*33\r\n");
    }

};

TEST_F(ScrollBackWindow, TheWheelReachesEarlierLinesThatStayWhileNewOnesArrive)
{
    Open();
    Arrive(Sentences(0, 1000), Sentence(999));
    Wheel(3);
    EXPECT_EQ(Terminal().ViewOffset(), 9) << "three lines a notch";
    const std::vector<std::string> rows = ViewRows();
    EXPECT_EQ(rows.back(), Sentence(991));
    EXPECT_EQ(rows.front(), Sentence(967));
    ASSERT_TRUE(WaitFor([&] { return Drawn(); }));
    const QImage picture = Picture();
    EXPECT_EQ(SignText(), "Scrolled back");

    // Twenty lines arrive while scrolled back: the offset grows by 20 to 29, so the same rows and
    // the same pixels stay, and the sign counts the new lines.
    ASSERT_TRUE(Send(Sentences(1000, 20), [&] { return Terminal().LinesBelow() == 20; }));
    EXPECT_EQ(ViewRows(), rows);
    EXPECT_EQ(Terminal().ViewOffset(), 29);
    ASSERT_TRUE(WaitFor([&] { return Drawn(); }));
    EXPECT_EQ(Picture(), picture);
    EXPECT_EQ(SignText(), "20 new lines below");

    Focus();
    QTest::keyClick(Terminal().Widget(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(Terminal().ViewOffset(), 0);
    EXPECT_EQ(ViewRows().end()[-2], Sentence(1019));
    EXPECT_EQ(SignText(), "");
    ExpectTypingArrives();
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(ScrollBackWindow, PauseHoldsTheViewWhileAMegabyteArrivesIntoTheCapture)
{
    TemporaryDirectory files;
    const fs::path capture = files.Path() / "paused.log";
    Terminal().SetCaptureFile(capture.string());
    // Capture is set before the port opens, so every byte received is in the file.
    Terminal().SetCapture(true);
    Open();
    std::string sent = Sentences(0, 100);
    Arrive(sent, Sentence(99));
    ASSERT_TRUE(WaitFor([&] { return Drawn(); }));
    // Paused only after a final paint, so the held picture shows all 100 sentences.
    ChooseFromMenu("Pa&use");
    ASSERT_TRUE(Terminal().Paused());
    const QImage picture = Picture();

    int count = 100;
    std::string megabyte;
    // Whole sentences until at least 1 MiB; count ends one past the last sentence number added.
    while (megabyte.size() < (1u << 20))
        megabyte += Sentences(count++, 1);
    sent += megabyte;
    ASSERT_TRUE(Send(megabyte, [&] {
        // The error_code overload keeps a missing file from throwing; the wait ends once the
        // capture holds every byte sent, paused or not.
        std::error_code missing;
        return fs::file_size(capture, missing) >= sent.size() && !missing;
    }));
    ASSERT_TRUE(WaitFor([&] { return Drawn(); }));
    EXPECT_EQ(Picture(), picture) << "the view's cells stayed";
    EXPECT_EQ(ReadFile(capture), sent);
    // count - 100 is the number of sentences in the megabyte, each one a line waiting.
    EXPECT_EQ(SignText(), "Paused: " + std::to_string(count - 100) + " lines waiting");

    ChooseFromMenu("Res&ume");
    EXPECT_FALSE(Terminal().Paused());
    EXPECT_EQ(Terminal().ViewOffset(), 0);
    EXPECT_EQ(Line(1), Sentence(count - 1));
    ASSERT_TRUE(WaitFor([&] { return Drawn(); }));
    const QImage resumed = Picture();
    EXPECT_NE(resumed, picture);
    EXPECT_EQ(Repainted(), resumed);
    EXPECT_EQ(SignText(), "");
    ExpectTypingArrives();
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(ScrollBackWindow, ThePaneGrowsWithTheWindowInWholeCells)
{
    const QSize stored(Form->ClientWidth(), Form->ClientHeight());
    // The client size stored with the form is the window's minimum.
    EXPECT_EQ(Form->Widget()->minimumSize(), stored);
    // Room beside the cells for the scroll bar, plus two pixels.
    const int beside = Terminal().ScrollBar().BarWidth() + 2;
    Open();
    Arrive(Sentences(0, 300), Sentence(299));

    Form->SetClientSize(1200, 700);
    ASSERT_TRUE(WaitFor([&] { return Form->ClientWidth() == 1200; }));
    // Cells are 7 by 14 pixels, and the pane starts at x 151, y 8; a height of 700 gives (700 - 8
    // - 7) / 14 = 48 rows, with the remainder dropped.
    const int columns = (1200 - 151 - 9 - beside) / 7;
    const int rows = (700 - 8 - 7) / 14;
    EXPECT_EQ(Terminal().Columns(), columns);
    EXPECT_EQ(Terminal().Rows(), rows);
    EXPECT_EQ(Terminal().Widget()->geometry(), QRect(151, 8, columns * 7 + beside, rows * 14));
    // The button column on the left keeps its place and size.
    EXPECT_EQ(Form->Button1->Widget()->geometry(), QRect(8, 86, 137, 84)) << "the left column stays";
    Arrive(Sentences(300, 10), Sentence(309));
    ASSERT_TRUE(WaitFor([&] { return Drawn(); }));
    const QImage picture = Picture();
    // The draw buffer covers whole cells only.
    EXPECT_EQ(picture.size(), QSize(columns * 7, rows * 14));
    EXPECT_EQ(Repainted(), picture) << "the pane draws exactly the buffer";
    EXPECT_EQ(ViewRows().front(), Sentence(309 - rows + 2));

    // Shrinking below the stored size stops at it, giving back 82 columns by 25 rows.
    Form->SetClientSize(600, 300);
    ASSERT_TRUE(WaitFor([&] { return Form->ClientWidth() == stored.width(); }));
    EXPECT_EQ(Form->ClientHeight(), stored.height()) << "never below the stored size";
    EXPECT_EQ(Terminal().Columns(), 82);
    EXPECT_EQ(Terminal().Rows(), 25);
    ExpectTypingArrives();
}

TEST_F(ScrollBackWindow, TheMenuKeyOpensTheMenuAtTheCaretWithAnAcceleratorForEveryEntry)
{
    Focus();
    // The Menu key opens the pane menu at the bottom-left corner of the caret's cell.
    QTest::keyClick(Terminal().Widget(), Qt::Key_Menu);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QPoint caret = Terminal().CellRect(Terminal().CaretX(), Terminal().CaretY()).bottomLeft();
    EXPECT_EQ(menu->pos(), Terminal().Widget()->mapToGlobal(QPoint(caret.x(), caret.y())))
        << "the caret's row is the pane's last; the menu keeps to the pane";
    std::set<QChar> accelerators;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // Each entry other than a separator needs an ampersand, and the letter after it,
        // lowercased, must be new to the set; 16 entries pass.
        const qsizetype at = action->text().indexOf('&');
        ASSERT_GE(at, 0) << action->text().toStdString();
        EXPECT_TRUE(accelerators.insert(action->text()[at + 1].toLower()).second) << action->text().toStdString();
        if (action->text() == "Pa&use") {
            EXPECT_EQ(action->shortcut(), QKeySequence(Qt::Key_Pause));
            EXPECT_TRUE(action->isShortcutVisibleInContextMenu());
        }
        if (action->text() == "&Find\u2026") {
            EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
            EXPECT_TRUE(action->isShortcutVisibleInContextMenu());
        }
        if (action->text() == "Cop&y" || action->text() == "&Paste") {
            EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | (action->text() == "Cop&y" ? Qt::Key_C : Qt::Key_V)));
            EXPECT_TRUE(action->isShortcutVisibleInContextMenu());
        }
        if (action->text() == "S&end NMEA\u2026") {
            EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
            EXPECT_TRUE(action->isShortcutVisibleInContextMenu());
        }
    }
    EXPECT_EQ(accelerators.size(), 16u);
    // U chooses Pause, which also closes the menu.
    QTest::keyClick(menu, Qt::Key_U);
    EXPECT_TRUE(WaitFor([&] { return Terminal().Paused(); }));
    EXPECT_FALSE(menu->isVisible());

    // Shift+F10 opens the same menu; U now resumes, since Res&ume uses the same letter.
    QTest::keyClick(Terminal().Widget(), Qt::Key_F10, Qt::ShiftModifier);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_U);
    EXPECT_TRUE(WaitFor([&] { return !Terminal().Paused(); })) << "the same entry resumes";
}

} // namespace
