// Find in the terminal's history and screen: which matches, in which order, the view
// moved to the current one, the colours they are drawn in, and matches that stay right
// while lines arrive, change and leave the history.
#include "TerminalFixture.h"

#include "DrawnCell.h"
#include "NamedCase.h"

#include <gtest/gtest.h>

#include <string>

using terminal_testing::TerminalWindow;
using testing_support::CaseName;
using testing_support::NamedCase;

namespace {

constexpr TColor Yellow = clYellow;
constexpr TColor Orange = 0x00A5FF;

// 100 lines "line 0" .. "line 99", with some of them replaced; the caret then stands
// on an empty line, so that line i is logical line 100 - i.
std::string Lines()
{
    std::string text;
    for (int i = 0; i < 100; ++i) {
        if (i == 5)
            text += "Old Needle \xE9\x80 \x9Akoda";
        else if (i == 95)
            text += "new needle, needle";
        else
            text += "line " + std::to_string(i);
        text += "\r\n";
    }
    return text;
}

class FindWindow : public TerminalWindow {
protected:
    FindWindow()
    {
        Terminal->SetScrollBackRows(300);
        Terminal->AddControlBytes(Lines(), clWhite, clBlack);
        Settle();
    }

    // Whether a pixel of the cell at Column of logical line Line has Colour.
    bool CellHas(int Column, int Line, TColor Colour)
    {
        Settle();
        return testing_support::CellDrawnWith(*Terminal, Column, Line, Colour);
    }

    bool InView(int Line) const
    {
        return Line >= Terminal->ViewOffset() && Line < Terminal->ViewOffset() + Terminal->Rows();
    }
};

struct FindCase : NamedCase {
    std::u16string Text;
    bool MatchCase;
    int Count;
    // The newest match: its logical line and first column; -1 without one.
    int Line;
    int Column;
    int Length;
};

class FindCases : public FindWindow, public testing::WithParamInterface<FindCase> {};

TEST_P(FindCases, FindsTheNewestMatchFirstAndShowsIt)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(Terminal->Find(c.Text, c.MatchCase), c.Count);
    EXPECT_EQ(Terminal->FindCount(), c.Count);
    if (c.Count == 0) {
        EXPECT_EQ(Terminal->FindCurrent(), -1);
        EXPECT_EQ(Terminal->ViewOffset(), 0) << "the view stays";
        return;
    }
    EXPECT_EQ(Terminal->FindCurrent(), 0);
    EXPECT_TRUE(InView(c.Line)) << "view offset " << Terminal->ViewOffset();
    for (int x = c.Column; x < c.Column + c.Length; ++x)
        EXPECT_TRUE(CellHas(x, c.Line, Orange)) << "column " << x;
    EXPECT_FALSE(CellHas(c.Column + c.Length, c.Line, Orange));
    EXPECT_FALSE(CellHas(c.Column + c.Length, c.Line, Yellow));
    EXPECT_FALSE(CellHas(c.Column - 1, c.Line, Orange));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FindCases,
    testing::Values(FindCase{{"OnTheScreen"}, u"needle", false, 3, 5, 12, 6},
                    FindCase{{"InTheHistoryWithCase"}, u"Needle", true, 1, 95, 4, 6},
                    FindCase{{"NoneWithCase"}, u"NEEDLE", true, 0, -1, -1, 0},
                    FindCase{{"NoneAtAll"}, u"zebra", false, 0, -1, -1, 0},
                    FindCase{{"ManyLines"}, u"LINE 1", false, 11, 81, 0, 6},
                    FindCase{{"CodePageFoldedWithoutCase"}, u"\u00C9\u20AC \u0160KODA", false, 1, 95, 11, 8},
                    FindCase{{"CodePageWithCase"}, u"\u00C9\u20AC", true, 0, -1, -1, 0},
                    FindCase{{"ACharacterTheCodePageLacks"}, u"\u2603", false, 0, -1, -1, 0}),
    CaseName());

TEST_F(FindWindow, EnterAndShiftEnterStepThroughTheMatchesAndWrap)
{
    ASSERT_EQ(Terminal->Find(u"needle", false), 3);
    struct Step {
        bool Older;
        bool Wrapped;
        int Current;
        int Line;
        int Column;
    };
    const Step steps[] = {{true, false, 1, 5, 4}, {true, false, 2, 95, 4}, {true, true, 0, 5, 12},
                          {false, true, 2, 95, 4}, {false, false, 1, 5, 4}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "to " << s.Current);
        EXPECT_EQ(Terminal->FindNext(s.Older), s.Wrapped);
        EXPECT_EQ(Terminal->FindCurrent(), s.Current);
        EXPECT_TRUE(InView(s.Line));
        EXPECT_TRUE(CellHas(s.Column, s.Line, Orange));
    }
    EXPECT_TRUE(CellHas(12, 5, Yellow)) << "the others stay marked";

    Terminal->EndFind();
    EXPECT_FALSE(Terminal->Finding());
    EXPECT_FALSE(CellHas(4, 5, Orange));
    EXPECT_FALSE(CellHas(12, 5, Yellow));
}

TEST_F(FindWindow, MatchesFollowTheirLinesAsNewLinesArriveAndLeaveWithThem)
{
    ASSERT_EQ(Terminal->Find(u"needle", false), 3);
    int told = 0;
    Terminal->OnFindChange = [&](TObject*) { ++told; };
    Terminal->AddControlBytes("a\r\nb\r\nc\r\n", clWhite, clBlack);
    EXPECT_EQ(Terminal->FindCount(), 3);
    EXPECT_TRUE(CellHas(12, 8, Orange)) << "moved up with its line";
    EXPECT_TRUE(CellHas(4, 8, Yellow));
    EXPECT_FALSE(CellHas(12, 5, Orange));
    EXPECT_FALSE(CellHas(4, 5, Yellow));

    // A match the caret's line completes is found and drawn whole.
    Terminal->AddControlBytes("a need", clWhite, clBlack);
    EXPECT_EQ(Terminal->FindCount(), 3);
    Terminal->AddControlBytes("le", clWhite, clBlack);
    EXPECT_EQ(Terminal->FindCount(), 4);
    EXPECT_EQ(told, 1);
    for (int x = 2; x < 8; ++x)
        EXPECT_TRUE(CellHas(x, 0, Yellow)) << "column " << x;

    // The oldest match leaves the history with its line.
    std::string lines;
    for (int i = 0; i < 250; ++i)
        lines += "more\r\n";
    Terminal->AddControlBytes(lines, clWhite, clBlack);
    EXPECT_EQ(Terminal->FindCount(), 3);
    EXPECT_EQ(Terminal->FindNext(true), false);
}

// Clearing the screen of a full history pushes its oldest lines out, with their matches.
TEST_F(FindWindow, AMatchThatAClearedScreenPushesOutOfTheHistoryIsNoLongerCounted)
{
    Terminal->AddControlBytes(std::string(205, '\n'), clWhite, clBlack);
    ASSERT_EQ(Terminal->Find(u"needle", false), 3);
    int told = 0;
    Terminal->OnFindChange = [&](TObject*) { ++told; };
    Terminal->Clear();
    EXPECT_EQ(Terminal->FindCount(), 2);
    EXPECT_EQ(told, 1);
}

TEST_F(FindWindow, ClearedTextIsNotMarked)
{
    ASSERT_EQ(Terminal->Find(u"needle", false), 3);
    // Clearing the screen sends its lines up into the history, marks and all.
    Terminal->Clear();
    for (int y = 0; y < Terminal->Rows(); ++y)
        for (int x : {4, 12})
            EXPECT_FALSE(CellHas(x, y, Orange) || CellHas(x, y, Yellow)) << x << "," << y;
    Terminal->SetViewOffset(30);
    EXPECT_TRUE(CellHas(12, 30, Orange));
    EXPECT_TRUE(CellHas(4, 30, Yellow));

    // Blanked where they were: the old matches are not drawn, and the next step finds none.
    Terminal->ClearAll();
    EXPECT_FALSE(CellHas(12, 30, Orange));
    EXPECT_FALSE(CellHas(4, 30, Yellow));
    EXPECT_FALSE(Terminal->FindNext(true));
    EXPECT_EQ(Terminal->FindCount(), 0);
}

} // namespace
