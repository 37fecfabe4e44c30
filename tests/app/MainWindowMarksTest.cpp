// Faulty NMEA sentences marked in the main window's pane as they arrive through a
// pseudo-terminal: their cells' colours, the tip over them, and the menu's switch.
#include "PortWindow.h"

#include "NamedCase.h"
#include "PaneUser.h"
#include "PseudoTerminal.h"

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

using namespace testing_support;

namespace {

const std::string gll = "$GPGLL,4916.45,N,12311.12,W,225444,A*31";
const std::string gga = "$GPGGA,1*4B";
const std::string rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";

// A cell of the buffer, where it is now.
struct CellAt {
    int Line;
    int Column;
};

class MarkingWindow : public PortWindow {
protected:
    MarkingWindow()
    {
        Devices.Link("COM7", Pty.SlavePath());
        Start();
        Open();
    }

    void Open()
    {
        Form->VaComm1->Open();
        ASSERT_TRUE(Form->VaComm1->Active());
    }

    TVaTerminal& Terminal() const { return *Form->VaTerminal1; }

    // Logical line Y as stored, screen or history, without trailing blanks.
    std::string LineText(int Y) const
    {
        const TVaTerminalLine* line = Terminal().Buffer().StoredLine(Y);
        std::string text;
        for (const TVaTerminalChar& cell : line ? *line : TVaTerminalLine())
            text += cell.Ch;
        text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
        return text;
    }

    // The newest logical line that starts with Text, or -1.
    int LineStarting(const std::string& Text) const
    {
        for (int y = 0; y < Terminal().Buffer().Height(); ++y) {
            if (LineText(y).starts_with(Text))
                return y;
        }
        return -1;
    }

    // The cells that show Text from the start of a line on, wrapped at the pane's width.
    std::vector<CellAt> CellsOf(const std::string& Text) const
    {
        const int columns = Terminal().Columns();
        const int first = LineStarting(Text.substr(0, static_cast<std::size_t>(columns)));
        std::vector<CellAt> cells;
        for (int i = 0; first >= 0 && i < static_cast<int>(Text.size()); ++i)
            cells.push_back({first - i / columns, i % columns});
        return cells;
    }

    TColor ColourOf(CellAt Cell) const { return Terminal().Buffer().GetFCol(Cell.Column, Cell.Line); }

    void Arrives(const std::string& Bytes, const std::string& Shown)
    {
        Pty.Send(Bytes);
        ASSERT_TRUE(WaitWithEvents([&] { return PaneScreen(Terminal()).find(Shown) != std::string::npos; },
                                   std::chrono::seconds(20)))
            << PaneScreen(Terminal());
    }

    // Waits until every cell has taken Colour.
    bool TakeColour(const std::vector<CellAt>& Cells, TColor Colour) const
    {
        return WaitWithEvents([&] {
            return !Cells.empty() &&
                   std::all_of(Cells.begin(), Cells.end(), [&](CellAt Cell) { return ColourOf(Cell) == Colour; });
        }, std::chrono::seconds(20));
    }

    // Whether no cell of screen and history is drawn in Colour.
    bool NoCellIn(TColor Colour) const
    {
        const TVaTerminalBuffer& buffer = Terminal().Buffer();
        for (int y = 0; y < buffer.Height(); ++y) {
            const TVaTerminalLine* line = buffer.StoredLine(y);
            if (line && std::any_of(line->begin(), line->end(), [&](const TVaTerminalChar& Cell) { return Cell.FCol == Colour; }))
                return false;
        }
        return true;
    }

    // The pane's picture of line Y holds a pixel of about Colour.
    bool Drawn(int Y, TColor Colour) const
    {
        const QImage& image = Terminal().DrawBuffer().Image();
        const QColor wanted = ColorToQColor(Colour);
        const QRect row = Terminal().CellRect(0, Y).united(Terminal().CellRect(Terminal().Columns() - 1, Y)) & image.rect();
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.red() - wanted.red()) + std::abs(pixel.green() - wanted.green()) +
                        std::abs(pixel.blue() - wanted.blue()) < 60)
                    return true;
            }
        }
        return false;
    }

    // The tip that shows where the mouse rests over line Y; empty for none (the event
    // goes unanswered up to the window).
    std::string TipOver(int Y) const
    {
        QWidget* pane = Terminal().Widget();
        const QPoint over = Terminal().CellRect(2, Y).center();
        QHelpEvent rest(QEvent::ToolTip, over, pane->mapToGlobal(over));
        QApplication::sendEvent(pane, &rest);
        return rest.isAccepted() && QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    }

    PseudoTerminal Pty;
};

TEST_F(MarkingWindow, AWrongChecksumIsDrawnRedAndTheGoodLinesAroundItKeepThePaneColours)
{
    Arrives(gll + "\r\n" + rmc + "*6B\r\n" + gga + "\r\n", gga);
    const std::vector<CellAt> bad = CellsOf(rmc + "*6B");
    ASSERT_TRUE(TakeColour(bad, clRed)) << PaneScreen(Terminal());
    EXPECT_EQ(LineText(bad.front().Line), rmc + "*6B") << "the cells keep their bytes";
    for (const std::string& good : {gll, gga}) {
        SCOPED_TRACE(good);
        for (const CellAt cell : CellsOf(good))
            EXPECT_EQ(ColourOf(cell), clWhite) << cell.Column;
    }
    EXPECT_EQ(ColourOf({bad.front().Line, static_cast<int>(bad.size())}), clWhite) << "the blanks after it";
    EXPECT_TRUE(WaitWithEvents([&] { return Drawn(bad.front().Line, clRed); })) << "drawn in the next frame";
    EXPECT_FALSE(Drawn(LineStarting(gll), clRed));

    // What the user types still goes out as typed.
    QTest::keyClicks(Terminal().Widget(), "$PMTK101*32");
    QTest::keyClick(Terminal().Widget(), Qt::Key_Return);
    std::string received;
    EXPECT_TRUE(WaitWithEvents([&] {
        Pty.ReceiveWaiting(received, 13);
        return received.size() >= 13;
    }, std::chrono::seconds(20)));
    EXPECT_EQ(received, "$PMTK101*32\r\n");
    EXPECT_TRUE(Boxes.empty());
}

struct FaultCase : NamedCase {
    std::string Stream;   // the faulty sentence as it arrives, its line end included
    std::string Cells;    // what the pane shows of it
    TColor Colour;
    std::string Tip;
};

class MarkedFault : public MarkingWindow, public testing::WithParamInterface<FaultCase> {};

TEST_P(MarkedFault, IsColouredWhereItIsShownAndItsTipSaysWhatIsWrong)
{
    const FaultCase& c = GetParam();
    Arrives(gll + "\r\n" + c.Stream + "$GPGLL,2*4E\r\n", "$GPGLL,2*4E");
    const std::vector<CellAt> cells = CellsOf(c.Cells);
    ASSERT_TRUE(TakeColour(cells, c.Colour)) << PaneScreen(Terminal());
    const CellAt last = cells.back();
    for (int x = last.Column + 1; x < Terminal().Columns(); ++x)
        EXPECT_EQ(ColourOf({last.Line, x}), clWhite) << "what follows it keeps the pane's colour, at " << x;
    for (const CellAt cell : CellsOf(gll))
        EXPECT_EQ(ColourOf(cell), clWhite);

    std::set<int> lines;
    for (const CellAt cell : cells)
        lines.insert(cell.Line);
    for (const int line : lines)
        EXPECT_EQ(TipOver(line), c.Tip) << "line " << line;
    EXPECT_EQ(TipOver(LineStarting(gll)), "");
    EXPECT_EQ(TipOver(LineStarting("$GPGLL,2*4E")), "");
}

const TColor amber = SentenceMarks::FaultColor;

INSTANTIATE_TEST_SUITE_P(
    EachFault, MarkedFault,
    testing::Values(
        FaultCase{{"ChecksumWrong"}, rmc + "*6B\r\n", rmc + "*6B", clRed, "checksum *6B, computed *6A"},
        FaultCase{{"ChecksumMissing"}, "$GPGGA,1\r\n", "$GPGGA,1", amber, "no checksum"},
        FaultCase{{"TooLongOverTwoLines"}, "$GPTXT," + std::string(80, 'x') + "*63\r\n",
                  "$GPTXT," + std::string(80, 'x') + "*63", amber, "longer than 82 characters"},
        FaultCase{{"NonPrintable"}, "$GPGGA,1\x07*4C\r\n", "$GPGGA,1\x07*4C", amber,
                  "character 0x07 outside the printable range"},
        FaultCase{{"NoCrLf"}, "$GPGGA,1*4B\n", "$GPGGA,1*4B", amber, "no CR LF at its end"},
        FaultCase{{"CutOffByTheNextSentence"}, "$GPGGA,7", "$GPGGA,7", amber, "no checksum, cut off by the next sentence"}),
    CaseName());

// Its start arrives, a sent line breaks its line, the screen is cleared so that its
// first cells go up into the history, and only then its end comes, wrong.
TEST_F(MarkingWindow, ASentenceSplitOverWritesAndScrolledIntoTheHistoryIsMarkedWhereItsCellsAre)
{
    Form->Nmea().Echo().SetHoldLimit(10);
    const std::string head = "$GPTXT,01,01,02,";
    Arrives(head, head);
    Form->Nmea().Echo().Sent("$PMTK101*32");
    ASSERT_TRUE(WaitWithEvents([&] { return LineStarting("> $PMTK101*32") >= 0; }));
    ChooseFromPaneMenu(Terminal(), "C&lear screen");
    Arrives("abcdefghijklm", "abcdefghijklm");
    Arrives("nopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz");
    Arrives("*00\r\n", "abcdefghijklmnopqrstuvwxyz*00");

    const std::vector<CellAt> first = CellsOf(head);
    ASSERT_GE(first.front().Line, Terminal().Rows()) << "in the history";
    ASSERT_TRUE(TakeColour(first, clRed));
    EXPECT_TRUE(TakeColour(CellsOf("abcdefghijklmnopqrstuvwxyz*00"), clRed));
    for (const CellAt cell : CellsOf("> $PMTK101*32"))
        EXPECT_EQ(ColourOf(cell), SentLineEcho::SentColor) << "a sent line is no received byte";
    EXPECT_EQ(TipOver(LineStarting("abcdefghijklm")), "checksum *00, computed *56");
    Terminal().SetViewOffset(first.front().Line);   // scrolled back to its start
    EXPECT_EQ(TipOver(first.front().Line), "checksum *00, computed *56");
    EXPECT_EQ(TipOver(LineStarting("> $PMTK101*32")), "");
}

// The emulation shows the LF that completes a CR at the end of the block before as
// no cell and drops it from the block it shows.
TEST_F(MarkingWindow, ACrLfSplitBetweenWritesLeavesTheMarksOnTheirCells)
{
    Arrives(gga + "\r", gga);
    Arrives("\n" + rmc + "*6B\r\n", rmc + "*6B");
    EXPECT_TRUE(TakeColour(CellsOf(rmc + "*6B"), clRed)) << PaneScreen(Terminal());
    for (const CellAt cell : CellsOf(gga))
        EXPECT_EQ(ColourOf(cell), clWhite);
}

// Backspaces take the caret back over a sentence left unfinished, and a sound one is
// written over its cells with the same first bytes: only the cut one is at fault.
TEST_F(MarkingWindow, CellsWrittenAgainAfterBackspacesAreNotMarkedForTheSentenceTheyShowedBefore)
{
    Arrives("$GPGGA,1" + std::string(8, '\b') + gga + "\r\n" + rmc + "*6B\r\n", rmc + "*6B");
    ASSERT_TRUE(TakeColour(CellsOf(rmc + "*6B"), clRed)) << "the marks of the block are made";
    for (const CellAt cell : CellsOf(gga))
        EXPECT_EQ(ColourOf(cell), clWhite) << cell.Column;
    EXPECT_EQ(TipOver(LineStarting(gga)), "");
}

TEST_F(MarkingWindow, SwitchedOffNoCellIsRedAndTheChoiceIsRemembered)
{
    ASSERT_TRUE(Form->MarkNmeaErrors1->Action()->isCheckable());
    EXPECT_TRUE(Form->MarkNmeaErrors1->Checked()) << "on at first";
    Arrives(rmc + "*6B\r\n", rmc + "*6B");
    ASSERT_TRUE(TakeColour(CellsOf(rmc + "*6B"), clRed));

    ChooseFromPaneMenu(Terminal(), "Mar&k NMEA errors");
    EXPECT_FALSE(Form->MarkNmeaErrors1->Checked());
    EXPECT_TRUE(NoCellIn(clRed)) << "the marks made go";
    EXPECT_TRUE(WaitWithEvents([&] { return !Drawn(LineStarting(rmc), clRed); }));
    EXPECT_EQ(TipOver(LineStarting(rmc)), "");
    // The next block comes after the marks of the one before would have been made.
    Arrives("$GPGGA,2*00\r\n$GPGGA,3\r\n", "$GPGGA,3");
    Arrives(gga + "\r\n", gga);
    EXPECT_TRUE(NoCellIn(clRed));
    EXPECT_TRUE(NoCellIn(SentenceMarks::FaultColor));

    Start();
    Open();
    EXPECT_FALSE(Form->MarkNmeaErrors1->Checked()) << "remembered";
    Arrives(rmc + "*6C\r\n" + gga + "\r\n", rmc + "*6C");
    Arrives(gll + "\r\n", gll);
    EXPECT_TRUE(NoCellIn(clRed));

    ChooseFromPaneMenu(Terminal(), "Mar&k NMEA errors");
    Arrives(rmc + "*6D\r\n", rmc + "*6D");
    EXPECT_TRUE(TakeColour(CellsOf(rmc + "*6D"), clRed));
    EXPECT_EQ(ColourOf(CellsOf(rmc + "*6C").front()), clWhite) << "what came while it was off stays as it was";
    Start();
    EXPECT_TRUE(Form->MarkNmeaErrors1->Checked());
    EXPECT_EQ(Errors.str(), "");
}

} // namespace
