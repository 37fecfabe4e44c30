/*
 * Checks the terminal's drawing through two records: Runs, the text runs sent to drawing, and the
 * image in the draw buffer. A full paint draws every row, bottom first, as one run per colour
 * span, while an update draws only the cells that changed. New lines shift the picture and draw
 * only the rows they uncover, and too many at once fall back to a full repaint. The tests also
 * cover scroll-bar drags, a paint from grab(), and a drawn copy smaller than the buffer.
 */
#include "TerminalFixture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <set>

using terminal_testing::TerminalWindow;

namespace {

class Rendering : public TerminalWindow {
protected:
    // The y of the row showing logical line Y while the view is not scrolled.
    int RowY(int Y) const { return Terminal->TextHeight() - (Y + 1) * Terminal->LineHeight(); }

    // The distinct y values of the recorded runs: one entry for each row drawn, however many runs
    // it took.
    std::set<int> RowsDrawn() const
    {
        std::set<int> rows;
        for (const TTextRun& run : Runs)
            rows.insert(run.Y);
        return rows;
    }
};

// 25 blank rows of 80 cells, each one run of 80 spaces with a per-cell advance of CharWidth and an
// opaque background. After the paint, the buffer's Modified flag is cleared.
TEST_F(Rendering, AFullPaintDrawsEachUniformRowAsOneRun)
{
    Terminal->Paint();
    ASSERT_EQ(Runs.size(), 25u);
    for (std::size_t i = 0; i < Runs.size(); ++i) {
        const TTextRun& run = Runs[i];
        EXPECT_EQ(run.X, 0);
        EXPECT_EQ(run.Y, RowY(static_cast<int>(i))) << "bottom row first";
        EXPECT_EQ(run.Cells, std::string(80, ' '));
        EXPECT_EQ(run.Dx, std::vector<int>(80, Terminal->CharWidth()));
        EXPECT_TRUE(run.Options & ETO_OPAQUE);
        EXPECT_EQ(run.FontColor, clWhite);
        EXPECT_EQ(run.BrushColor, clBlack);
    }
    EXPECT_TRUE(Terminal->Painted());
    EXPECT_TRUE(Terminal->DrawFinOK());
    EXPECT_FALSE(Terminal->Buffer().Modified());
}

// The two changed cells are drawn as two runs, not as one run across columns 3 to 7.
TEST_F(Rendering, AnUpdateDrawsOnlyTheChangedCellsAsRuns)
{
    Terminal->Buffer().SetCh(3, 0, 'a');
    Terminal->Buffer().SetCh(7, 0, 'b');
    Terminal->UpdateDisplay();
    ASSERT_EQ(Runs.size(), 2u);
    EXPECT_EQ(Runs[0].X, 3 * Terminal->CharWidth());
    EXPECT_EQ(Runs[0].Cells, "a");
    EXPECT_EQ(Runs[1].X, 7 * Terminal->CharWidth());
    EXPECT_EQ(Runs[1].Cells, "b");
    EXPECT_EQ(Runs[1].Y, RowY(0));
    EXPECT_FALSE(Terminal->Buffer().Modified());
}

TEST_F(Rendering, ColourChangesSplitARun)
{
    Terminal->AddControlText(u"ab", clRed, clBlack);
    Terminal->AddControlText(u"cd", clRed, clBlue);
    // Drops the runs the two AddControlText calls drew, so only the full paint's runs are checked.
    Runs.clear();
    Terminal->Paint();
    const TTextRun& bottom = Runs.front();
    EXPECT_EQ(bottom.Cells, "ab");
    EXPECT_EQ(bottom.FontColor, clRed);
    EXPECT_EQ(Runs[1].Cells, "cd");
    EXPECT_EQ(Runs[1].BrushColor, clBlue);
    // The third run starts at column 4, after "ab" and "cd", and the rest of the row goes back to
    // the default white.
    EXPECT_EQ(Runs[2].X, 4 * Terminal->CharWidth());
    EXPECT_EQ(Runs[2].FontColor, clWhite);
}

TEST_F(Rendering, AnUpdateWithNothingModifiedTouchesNothing)
{
    // Nothing is marked modified, so the update must record no run and leave the image equal pixel
    // for pixel.
    Terminal->Buffer().SetModified(false);
    const QImage before = Terminal->DrawBuffer().Image().copy();
    Terminal->UpdateDisplay();
    EXPECT_TRUE(Runs.empty());
    EXPECT_EQ(Terminal->DrawBuffer().Image(), before);
}

TEST_F(Rendering, NewLinesShiftThePictureAndDrawOnlyTheUncoveredRows)
{
    Terminal->AddControlText(u"top\r\r\r", clWhite, clBlack);
    const int shown = RowY(3);
    EXPECT_EQ(RowsDrawn(), (std::set<int>{RowY(0), RowY(1), RowY(2), RowY(3)}));
    Runs.clear();
    Terminal->InsertAndScrollF(3);
    EXPECT_EQ(RowsDrawn(), (std::set<int>{RowY(0), RowY(1), RowY(2)}));
    EXPECT_FALSE(Terminal->PaintPending());
    // The text drawn before the shift moved up with it.
    const QImage& image = Terminal->DrawBuffer().Image();
    bool lit = false;
    for (int y = RowY(6); y < RowY(6) + Terminal->LineHeight(); ++y)
        for (int x = 0; x < 3 * Terminal->CharWidth(); ++x)
            lit = lit || image.pixel(x, y) != qRgb(0, 0, 0);
    EXPECT_TRUE(lit) << "\"top\" moved from row " << shown << " to row " << RowY(6);
}

TEST_F(Rendering, ManyNewLinesAtOnceRepaintEverything)
{
    // 23 of 25 rows at once draw no run and leave a full paint pending.
    Terminal->InsertAndScrollF(23);
    EXPECT_TRUE(Runs.empty());
    EXPECT_TRUE(Terminal->PaintPending());
    Settle();
    Terminal->AddControlText(std::u16string(23, u'\n'), clWhite, clBlack);
    EXPECT_TRUE(Runs.empty());
    EXPECT_TRUE(Terminal->PaintPending());
    Terminal->Paint();
    EXPECT_EQ(Runs.size(), 25u);
}

TEST_F(Rendering, APaintAfterAFastScrollDrawsNothing)
{
    for (int i = 0; i < 30; ++i)
        Terminal->AddControlText(u"line\r\n", clWhite, clBlack);
    Settle();
    int position = Terminal->ScrollBar().Position() - 5;
    // Dragging the scroll bar 5 back (scTrack) moves the view 5 lines and draws only the five rows
    // it uncovers at the top.
    Terminal->ScrollBar().OnScroll(&Terminal->ScrollBar(), scTrack, position);
    EXPECT_EQ(Terminal->ScrollPos(), 5);
    EXPECT_TRUE(Terminal->FromScroll());
    EXPECT_EQ(RowsDrawn().size(), 5u) << "the top five rows";
    Runs.clear();
    // The picture was already shifted during the drag, so this paint draws nothing and clears
    // FromScroll.
    Terminal->Paint();
    EXPECT_TRUE(Runs.empty());
    EXPECT_FALSE(Terminal->FromScroll());
}

TEST_F(Rendering, ALargeScrollFromProgramCodeIsDrawn)
{
    for (int i = 0; i < 60; ++i)
        Terminal->AddControlText(u"line " + std::u16string(1, char16_t(u'A' + i % 26)) + u"\r\n", clWhite, clBlack);
    Settle();
    EXPECT_EQ(Terminal->Scroll(-40), -40);
    EXPECT_FALSE(Terminal->FromScroll()) << "a full repaint is due";
    EXPECT_TRUE(Terminal->PaintPending());
    Terminal->Paint();
    EXPECT_EQ(Runs.front().Cells.substr(0, 6), "line U") << "line 40 of the history at the bottom";
}

TEST_F(Rendering, ThePixelsOfLineZeroSitAtTheBottomRow)
{
    Terminal->AddControlText(u"MM", clWhite, clBlack);
    Settle();
    // A widget grab; a pixel whose gray value is above 128 counts as lit.
    const QImage shot = Terminal->Widget()->grab().toImage();
    const int bottom = Terminal->TextHeight() - Terminal->LineHeight();
    auto litIn = [&](int Top, int Height) {
        for (int y = Top; y < Top + Height; ++y)
            for (int x = 0; x < 2 * Terminal->CharWidth(); ++x)
                if (qGray(shot.pixel(x, y)) > 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(litIn(bottom, Terminal->LineHeight()));
    EXPECT_FALSE(litIn(0, bottom)) << "nothing above line 0";
}

// Qt paints a widget for other reasons than the screen too: grab() and render(). Such a
// paint must not pass for the frame a change is waiting for.
TEST_F(Rendering, AGrabWhileAFrameWaitsLeavesThatFrameToReachTheScreen)
{
    // No cursor, so a blinking caret cannot change the pixels being compared.
    Terminal->SetCursorType(crsNone);
    Settle();
    // What the window system holds of the pane, read without painting anything.
    auto onScreen = [&] {
        const QPoint at = Terminal->Widget()->mapTo(Form->Widget(), QPoint(0, 0));
        const QImage window = QGuiApplication::primaryScreen()->grabWindow(Form->Widget()->winId()).toImage();
        return window.copy(QRect(at, Terminal->DrawBuffer().Image().size())).convertToFormat(QImage::Format_RGB32);
    };
    auto showsThePicture = [&] {
        return !Terminal->PaintPending() &&
               onScreen() == Terminal->DrawBuffer().Image().convertToFormat(QImage::Format_RGB32);
    };
    // Waits 100 ms with nothing changing, so the first change below is shown at once.
    QElapsedTimer still;
    still.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return still.elapsed() > 100; }));

    Terminal->AddControlText(u"A", clWhite, clBlack);     // after a still spell: shown at once
    Terminal->AddControlText(u"\r\nB", clWhite, clBlack); // right after: waits for its frame
    (void)Terminal->Widget()->grab();
    EXPECT_TRUE(QTest::qWaitFor(showsThePicture, 5000));
}

TEST_F(Rendering, CellsTheLastDrawnCopyLacksCountAsChanged)
{
    Terminal->OldBuffer().AdjustWidth(40);
    Terminal->OldBuffer().AdjustHeight(10);
    Terminal->Buffer().SetCh(60, 0, 'w');
    Terminal->Buffer().SetCh(1, 20, 'h');
    ASSERT_NO_THROW(Terminal->UpdateDisplay());
    std::string drawn;
    for (const TTextRun& run : Runs)
        drawn += run.Cells;
    EXPECT_NE(drawn.find('w'), std::string::npos) << "a column the copy lacks";
    EXPECT_NE(drawn.find('h'), std::string::npos) << "a line the copy lacks";
    EXPECT_EQ(Terminal->OldBuffer().Width(), 80) << "the copy takes the new size";
}

} // namespace
