/*
 * Checks the terminal as a shown control through the TerminalWindow fixture. It covers minimum
 * sizes, a scroll bar spanning screen and history, a control size locked to whole cells, and the
 * widening for the scroll-back bar. It also covers background and foreground recolouring, the
 * replacement of a variable-pitch font by a fixed face, and the view moves made through the bar.
 * Several tests set hooks on the global Screen and Application, and the destructor resets them so
 * that later tests see the real font list, message boxes and beeps.
 */
#include "TerminalFixture.h"

#include "platform/gui/FontMetrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using terminal_testing::LineText;
using terminal_testing::TerminalWindow;

namespace {

class TerminalView : public TerminalWindow {
protected:
    // Screen and Application outlive each test, so a hook left set here would change the fonts,
    // message boxes or beeps seen by every test after it.
    ~TerminalView() override
    {
        Screen.FontsOverride = nullptr;
        Application->MessageBoxHook = nullptr;
        Application->BeepHook = nullptr;
    }

    void ExpectScrollBar(int Min, int Max, int PageSize, int Position)
    {
        TScrollBar& bar = Terminal->ScrollBar();
        EXPECT_EQ(bar.Min(), Min);
        EXPECT_EQ(bar.Max(), Max);
        EXPECT_EQ(bar.PageSize(), PageSize);
        // The bar's page step must equal its page size, which is one screen of rows.
        EXPECT_EQ(bar.LargeChange(), PageSize);
        EXPECT_EQ(bar.Position(), Position);
    }

    // A variable-pitch font in yellow.
    TFont Variable;

    void SetUp() override
    {
        // A height of -12 is a character height and not a cell height. The yellow lets tests see
        // whether a replaced font keeps its colour.
        Variable.SetName("DejaVu Sans");
        Variable.SetHeight(-12);
        Variable.SetColor(clYellow);
    }
};

TEST_F(TerminalView, SizesBelowTheMinimumAreRaised)
{
    Terminal->SetColumns(2);
    // The terminal keeps at least 3 columns, 3 rows and 1 history row, so the buffer height is 3 +
    // 1 = 4.
    EXPECT_EQ(Terminal->Columns(), 3);
    EXPECT_EQ(Terminal->Buffer().Width(), 3);
    Terminal->SetRows(0);
    EXPECT_EQ(Terminal->Rows(), 3);
    Terminal->SetScrollBackRows(0);
    EXPECT_EQ(Terminal->ScrollBackRows(), 1);
    EXPECT_EQ(Terminal->Buffer().Height(), 4);
}

TEST_F(TerminalView, TheScrollBarCoversScreenAndHistory)
{
    // The bar runs from 0 to rows + history - 1, here 25 + 250 - 1 = 274, with a page of one
    // screen. At the newest lines its position equals the history size, so 250 means a ScrollPos
    // of 0.
    ExpectScrollBar(0, 274, 25, 250);
    EXPECT_EQ(Terminal->ScrollPos(), 0);
    Terminal->SetRows(10);
    ExpectScrollBar(0, 259, 10, 250);
    Terminal->SetRows(25);
    ExpectScrollBar(0, 274, 25, 250);
    Terminal->SetScrollBackRows(100);
    ExpectScrollBar(0, 124, 25, 100);
    EXPECT_EQ(Terminal->Buffer().Height(), 125);
}

TEST_F(TerminalView, WritingScrollBackRowsResetsTheView)
{
    Terminal->SetScrollBackRows(1);
    for (int i = 0; i < 30; ++i)
        Terminal->AddControlText(u"x\r\n", clWhite, clBlack);
    Settle();
    // Scrolling one line back needs the 30 lines written above, because one history row alone
    // would hold no text to show.
    ASSERT_EQ(Terminal->Scroll(-1), -1);
    Settle();
    Terminal->SetScrollBackRows(1);
    EXPECT_EQ(Terminal->ScrollPos(), 1) << "the same value does nothing";
    Terminal->SetScrollBackRows(0);
    EXPECT_EQ(Terminal->ScrollPos(), 0) << "0 differs from 1 before it becomes 1";
    EXPECT_TRUE(Terminal->PaintPending());
}

TEST_F(TerminalView, TheSizeIsLockedToTheGrid)
{
    const int width = 80 * Terminal->CharWidth();
    const int height = 25 * Terminal->LineHeight();
    EXPECT_EQ(Terminal->Width(), width);
    EXPECT_EQ(Terminal->Height(), height);
    // These bounds match the 7 by 14 grid of the next test. With the default font they would
    // change the size, so the check is that only the position is applied.
    Terminal->SetBounds(5, 6, 574, 350);
    EXPECT_EQ(Terminal->Width(), width);
    EXPECT_EQ(Terminal->Height(), height);
    EXPECT_EQ(Terminal->Left(), 5) << "the position still moves";
    Terminal->SetHeight(height + 1);
    EXPECT_EQ(Terminal->Height(), height);
    Terminal->SetColumns(82);
    EXPECT_EQ(Terminal->Width(), 82 * Terminal->CharWidth());
}

TEST_F(TerminalView, TheStoredTerminalFontGivesSevenByFourteenCells)
{
    TFont font;
    font.SetName("Terminal");
    // With the Terminal face at height -11, the cells come out 7 by 14, so 82 columns by 25 rows
    // make 574 by 350.
    font.SetHeight(-11);
    font.SetPitch(fpFixed);
    font.SetColor(clWhite);
    Terminal->SetFont(font);
    Terminal->SetColumns(82);
    EXPECT_EQ(Terminal->CharWidth(), 7);
    EXPECT_EQ(Terminal->LineHeight(), 14);
    EXPECT_EQ(Terminal->Width(), 574);
    EXPECT_EQ(Terminal->Height(), 350);
}

TEST_F(TerminalView, ScrollBackWidensTheControlForTheBar)
{
    const int width = Terminal->Width();
    Terminal->SetScrollBack(true);
    // The bar sits at the right edge at full height. The extra 2 pixels beyond its width keep the
    // text grid clear of it.
    EXPECT_EQ(Terminal->Width(), width + Terminal->ScrollBar().BarWidth() + 2);
    EXPECT_TRUE(Terminal->ScrollBar().Visible());
    EXPECT_EQ(Terminal->ScrollBar().Left(), Terminal->Width() - Terminal->ScrollBar().BarWidth());
    EXPECT_EQ(Terminal->ScrollBar().Height(), Terminal->Height());
    Terminal->SetScrollBack(false);
    EXPECT_EQ(Terminal->Width(), width);
    EXPECT_FALSE(Terminal->ScrollBar().Visible());
}

TEST_F(TerminalView, ColorRecoloursEveryBackground)
{
    for (int i = 0; i < 30; ++i)
        Terminal->AddControlText(u"x\r\n", clWhite, clRed);
    Terminal->SetColor(clBlue);
    // Row 274 is the oldest history row and row 40 lies in the history, so the colour reaches
    // every line, even cells written on red.
    for (int y : {0, 24, 40, 274})
        EXPECT_EQ(Terminal->Buffer().GetBCol(0, y), clBlue) << y;
    EXPECT_TRUE(Terminal->PaintPending());
}

TEST_F(TerminalView, AChangedFontColourRecoloursOnlyScreenCellsOfTheOldColour)
{
    for (int i = 0; i < 30; ++i)
        Terminal->AddControlText(u"x\r\n", clWhite, clBlack);
    Terminal->AddControlText(u"r", clRed, clBlack);
    // Only cells still in the old font colour, white, change. Row 0 holds the red "r" and row 30
    // is history, so neither of them changes.
    Terminal->Font().SetColor(clLime);
    EXPECT_EQ(Terminal->Buffer().GetFCol(0, 1), clLime);
    EXPECT_EQ(Terminal->Buffer().GetFCol(0, 0), clRed) << "other colours stay";
    EXPECT_EQ(Terminal->Buffer().GetFCol(0, 30), clWhite) << "the history stays";
}

TEST_F(TerminalView, WritingTheFontRecoloursEveryCell)
{
    for (int i = 0; i < 30; ++i)
        Terminal->AddControlText(u"x\r\n", clRed, clBlack);
    Variable.SetName("DejaVu Sans Mono");
    Terminal->SetFont(Variable);
    for (int y : {0, 24, 30, 274})
        EXPECT_EQ(Terminal->Buffer().GetFCol(0, y), clYellow) << y;
    EXPECT_EQ(Terminal->Font().Pitch(), fpFixed);
}

TEST_F(TerminalView, AVariablePitchFontEndsOnTheFirstFixedFace)
{
    // The overridden list fixes the order, so the first fixed face, "DejaVu Sans Mono", is the one
    // chosen.
    Screen.FontsOverride = [] { return std::vector<std::string>{"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}; };
    Terminal->SetFont(Variable);
    EXPECT_EQ(Terminal->Font().Name(), "DejaVu Sans Mono");
    TFont mono;
    mono.SetName("DejaVu Sans Mono");
    mono.SetHeight(-12);
    // The cell width comes from the widest character of the face that replaces the asked-for font,
    // and it is measured again after the swap.
    EXPECT_EQ(Terminal->CharWidth(), GetTextMetrics(mono).tmMaxCharWidth) << "measured again once replaced";
    EXPECT_EQ(Terminal->Font().Color(), clYellow);
}

// An installed face of the pitch asked for at Height, the Preferred one where it is
// installed, or empty.
std::string InstalledFace(bool Variable, int Height, const std::string& Preferred = {})
{
    std::vector<std::string> faces = Screen.Fonts();
    // stable_partition moves the preferred face to the front and keeps the rest in the order the
    // screen lists them. A Preferred that is empty matches no face.
    std::stable_partition(faces.begin(), faces.end(), [&](const std::string& Face) { return Face == Preferred; });
    for (const std::string& face : faces) {
        TFont font;
        font.SetName(face);
        font.SetHeight(Height);
        // Here a set TMPF_FIXED_PITCH bit counts as variable pitch, so the face matches when the
        // bit equals Variable.
        if (static_cast<bool>(GetTextMetrics(font).tmPitchAndFamily & TMPF_FIXED_PITCH) == Variable)
            return face;
    }
    return {};
}

TEST_F(TerminalView, AReplacedVariablePitchFontSizesEverythingByTheReplacement)
{
    const std::string variable = InstalledFace(true, -21, "DejaVu Sans");
    // The test needs real installed faces, because sizes come from the replacement's measured
    // metrics.
    if (variable.empty() || InstalledFace(false, -21).empty())
        GTEST_SKIP() << "needs a variable-pitch and a fixed-pitch face installed";
    TFont font;
    font.SetName(variable);
    font.SetHeight(-21);
    font.SetColor(clWhite);
    Terminal->SetFont(font);
    ASSERT_NE(Terminal->Font().Name(), variable);

    const TTextMetric replacement = GetTextMetrics(Terminal->Font());
    const int width = replacement.tmMaxCharWidth;
    // The line height includes the external leading, not just the character height.
    const int height = replacement.tmHeight + replacement.tmExternalLeading;
    EXPECT_EQ(Terminal->CharWidth(), width);
    EXPECT_EQ(Terminal->LineHeight(), height);
    EXPECT_EQ(Terminal->Width(), 80 * width);
    EXPECT_EQ(Terminal->Height(), 25 * height);
    Focus();
    Settle();
    EXPECT_EQ(Terminal->DrawBuffer().Width(), 80 * width);
    EXPECT_EQ(Terminal->DrawBuffer().Height(), 25 * height);
    Terminal->AddControlText(u"x", clWhite, clBlack);
    ASSERT_FALSE(Runs.empty());
    // The fixture collects each drawn run in Runs. The new "x" is on the bottom row, so its top is
    // 24 line heights down.
    EXPECT_EQ(Runs.back().Y, 24 * height) << "the bottom row";
    // After one character the caret is at column 1. Its rectangle ends on the last pixel row of
    // the bottom cell.
    EXPECT_EQ(Terminal->Caret().Rect().bottomLeft(), QPoint(width, 25 * height - 1)) << "at the bottom of its cell";
}

TEST_F(TerminalView, WithoutAFixedFaceWritingTheFontKeepsThePreviousOne)
{
    Screen.FontsOverride = [] { return std::vector<std::string>{"DejaVu Sans", "DejaVu Serif"}; };
    const int width = Terminal->CharWidth();
    // No listed face is fixed, so SetFont changes nothing and the cell width stays as it was.
    Terminal->SetFont(Variable);
    EXPECT_EQ(Terminal->Font().Name(), "Terminal");
    EXPECT_EQ(Terminal->CharWidth(), width);
}

TEST_F(TerminalView, WithoutAFixedFaceAFontChangeFallsBackToTerminal)
{
    Screen.FontsOverride = [] { return std::vector<std::string>{"DejaVu Serif"}; };
    // Changing the font in place also falls back when no fixed face is found. The requested height
    // of -20 is then lost, and the fallback comes as "Terminal" at size 10 in white.
    Terminal->Font().SetHeight(-20);
    Terminal->Font().SetName("DejaVu Sans");
    EXPECT_EQ(Terminal->Font().Name(), "Terminal");
    EXPECT_EQ(Terminal->Font().Size(), 10);
    EXPECT_EQ(Terminal->Font().Color(), clWhite);
}

TEST_F(TerminalView, AtDesignTimeAMissingFixedFaceIsShownNotRaised)
{
    std::vector<std::string> boxes;
    // The hook records the text and answers IDOK in place of a real box, so the test does not
    // block.
    Application->MessageBoxHook = [&](const std::string& Text, const std::string&, unsigned) {
        boxes.push_back(Text);
        return IDOK;
    };
    Screen.FontsOverride = [] { return std::vector<std::string>{"DejaVu Serif"}; };
    Terminal->SetDesigning(true);
    Terminal->SetFont(Variable);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), "Can't find a fixed font");
    // The designing flag is cleared again before the test ends.
    Terminal->SetDesigning(false);
}

TEST_F(TerminalView, ScrollBarMovesShiftSmallAndRepaintLargeJumps)
{
    for (int i = 0; i < 100; ++i)
        Terminal->AddControlText(u"line\r\n", clWhite, clBlack);
    Settle();
    TScrollBar& bar = Terminal->ScrollBar();
    // The thumb dragged by Lines: the bar proposes, the handler decides.
    auto drag = [&](int Lines) {
        int position = bar.Position() - Lines;
        // scTrack lets the terminal's handler adjust position before the bar takes it. A positive
        // Lines lowers the position, which moves the view back into older lines.
        bar.OnScroll(&bar, scTrack, position);
        bar.SetPosition(position);
    };
    drag(5);
    EXPECT_TRUE(Terminal->FromScroll()) << "first move: a shift";
    drag(2);
    EXPECT_FALSE(Terminal->FromScroll()) << "second move before the repaint: full repaint";
    EXPECT_FALSE(Terminal->Painted());
    Settle();
    EXPECT_TRUE(Terminal->Painted());
    // The first drag moved 5 lines and the second 2. Adding 23 makes 30, the ScrollPos expected
    // below.
    drag(23);
    EXPECT_FALSE(Terminal->FromScroll()) << "23 lines: full repaint";
    EXPECT_EQ(Terminal->ScrollPos(), 30);
}

TEST_F(TerminalView, TheScrollBarActionsMoveTheView)
{
    for (int i = 0; i < 100; ++i)
        Terminal->AddControlText(u"line\r\n", clWhite, clBlack);
    Settle();
    TScrollBar& bar = Terminal->ScrollBar();
    bar.Scroll(scLineUp);
    EXPECT_EQ(Terminal->ScrollPos(), 1);
    // The repaint settles here, so the page move that follows starts from a painted view.
    Settle();
    // A page is 25 rows, so the view goes from 1 to 26 lines back.
    bar.Scroll(scPageUp);
    EXPECT_EQ(Terminal->ScrollPos(), 26);
    bar.Scroll(scBottom);
    EXPECT_EQ(Terminal->ScrollPos(), 0);
    EXPECT_EQ(bar.Position(), 250);
    bar.Scroll(scLineDown);
    EXPECT_EQ(Terminal->ScrollPos(), 0) << "already at the bottom";
    bar.Scroll(scTop);
    EXPECT_EQ(Terminal->ScrollPos(), 250);
}

TEST_F(TerminalView, AnOffsetBeyondTheHistoryIsClampedWithABeep)
{
    int beeps = 0;
    Application->BeepHook = [&](unsigned) { ++beeps; };
    TScrollBar& bar = Terminal->ScrollBar();
    int position = -3;
    // Position is passed by reference. The handler raises -3 to the bar's minimum of 0, which
    // shows the oldest history at ScrollPos 250, and beeps once.
    bar.OnScroll(&bar, scTrack, position);
    EXPECT_EQ(Terminal->ScrollPos(), 250);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(beeps, 1);
}

} // namespace
