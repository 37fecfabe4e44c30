#include "TerminalFixture.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>

using terminal_testing::LineText;

namespace {

std::u16string Repeat(char16_t Ch, int Count)
{
    return std::u16string(static_cast<std::size_t>(Count), Ch);
}

struct TextCase {
    const char* Name;
    std::function<void(TVaTerminal&)> Write;
    // Only the lines listed here are compared. A case with an empty map checks only the caret.
    std::map<int, std::string> Lines; // logical line -> text
    int CaretX;
    int CaretY;
};

// gtest prints a parameter through this overload in failure messages and listings, so only the
// case name is shown and not the raw bytes of the struct.
void PrintTo(const TextCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class TextEngine : public testing::TestWithParam<TextCase> {};

TEST_P(TextEngine, WritesCellsAndMovesTheCaret)
{
    TVaTerminal terminal(nullptr);
    // The cases' columns and rows, such as the wrap at 80 and the clamp to Y 24, depend on this
    // default 80 by 25 screen.
    ASSERT_EQ(terminal.Columns(), 80);
    ASSERT_EQ(terminal.Rows(), 25);
    const TextCase& c = GetParam();
    c.Write(terminal);
    for (const auto& [line, text] : c.Lines)
        EXPECT_EQ(LineText(terminal, line), text) << "line " << line;
    EXPECT_EQ(terminal.CaretX(), c.CaretX);
    EXPECT_EQ(terminal.CaretY(), c.CaretY);
}

auto Text(std::u16string Text)
{
    // The whole string goes to a single AddControlText call, so pairs such as CR LF are seen
    // together.
    return [Text](TVaTerminal& Terminal) { Terminal.AddControlText(Text, clWhite, clBlack); };
}

const TextCase TextCases[] = {
    {"ABCRLFC", Text(u"AB\r\nC"), {{1, "AB"}, {0, "C"}}, 1, 0},
    {"LFCR is one line", Text(u"A\n\rB"), {{1, "A"}, {0, "B"}}, 1, 0},
    {"CRCR is two lines", Text(u"A\r\rB"), {{2, "A"}, {1, ""}, {0, "B"}}, 1, 0},
    {"CR starts the next row, never overwrites", Text(u"ABC\rx"), {{1, "ABC"}, {0, "x"}}, 1, 0},
    {"a full row then CRLF leaves an empty row",
     Text(Repeat(u'x', 80) + u"\r\nB"), {{2, std::string(80, 'x')}, {1, ""}, {0, "B"}}, 1, 0},
    {"TAB at column 78 wraps",
     [](TVaTerminal& t) {
         // The caret ends at column 78. The tab then writes eight spaces: columns 78 and 79, then
         // a wrap and six more, so the '*' lands at column 6 and the caret at 7. Trailing blanks
         // do not appear in the compared text, as the backspace case also shows.
         t.AddControlText(Repeat(u'a', 78), clWhite, clBlack);
         t.AddControlText(u"\t*", clWhite, clBlack);
     },
     {{1, std::string(78, 'a')}, {0, "      *"}}, 7, 0},
    {"TAB writes eight spaces over text",
     [](TVaTerminal& t) {
         t.AddControlText(u"abcdefghij", clWhite, clBlack);
         // The tab starts at column 1 and writes eight spaces from there, over "bcdefghi", rather
         // than moving to a tab stop.
         t.GotoXY(1, 0);
         t.AddControlText(u"\t", clWhite, clBlack);
     },
     {{0, "a        j"}}, 9, 0},
    {"BS at column 0 does nothing", Text(u"\b"), {{0, ""}}, 0, 0},
    {"BS blanks the character to the left", Text(u"abc\b"), {{0, "ab"}}, 2, 0},
    {"GotoXY clamps to the screen", [](TVaTerminal& t) { t.GotoXY(-5, 100); }, {}, 0, 24},
    {"GotoXY past the right edge", [](TVaTerminal& t) { t.GotoXY(500, -3); }, {}, 79, 0},
    {"a new line above the bottom does not scroll",
     [](TVaTerminal& t) {
         t.AddControlText(u"keep", clWhite, clBlack);
         t.GotoXY(0, 3);
         t.AddControlText(u"up\r\ndown", clWhite, clBlack);
     },
     {{3, "up"}, {2, "down"}, {0, "keep"}}, 4, 2},
    {"the last column wraps at once",
     Text(Repeat(u'y', 80)), {{1, std::string(80, 'y')}, {0, ""}}, 0, 0},
    {"AddText writes control bytes as cells",
     [](TVaTerminal& t) { t.AddText(std::string("a\r\nb", 4)); },
     {{0, std::string("a\r\nb", 4)}}, 4, 0},
};

// gtest test names may hold only letters, digits and underscores, so every other character of a
// case name becomes '_'.
INSTANTIATE_TEST_SUITE_P(Cases, TextEngine, testing::ValuesIn(TextCases),
                         [](const testing::TestParamInfo<TextCase>& Info) {
                             std::string name;
                             for (const char* p = Info.param.Name; *p; ++p)
                                 name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return name;
                         });

TEST(TextEngineCells, NulAndBelAreCellsInTheGivenColours)
{
    TVaTerminal terminal(nullptr);
    // The explicit length of 4 keeps the embedded NUL in the string. NUL, BEL and ESC are stored
    // as ordinary cells, and the caret advances past all four.
    terminal.AddControlText(std::u16string(u"a\0\a\x1b", 4), clRed, clBlue);
    const TVaTerminalLine& line = terminal.Buffer().GetLine(0);
    EXPECT_EQ(line[0], (TVaTerminalChar{'a', clRed, clBlue}));
    EXPECT_EQ(line[1], (TVaTerminalChar{'\0', clRed, clBlue}));
    EXPECT_EQ(line[2], (TVaTerminalChar{'\a', clRed, clBlue}));
    EXPECT_EQ(line[3], (TVaTerminalChar{'\x1b', clRed, clBlue}));
    EXPECT_EQ(terminal.CaretX(), 4);
}

TEST(TextEngineCells, BackspaceAndTabKeepTheCellColours)
{
    TVaTerminal terminal(nullptr);
    terminal.AddControlText(u"ab", clRed, clBlue);
    // The backspace moves the caret to column 1 and blanks that cell. The tab then overwrites it,
    // and the cell keeps the red on blue of the text and does not take the lime on black given
    // with the controls.
    terminal.AddControlText(u"\b\t", clLime, clBlack);
    EXPECT_EQ(terminal.Buffer().GetLine(0)[1], (TVaTerminalChar{' ', clRed, clBlue}));
}

TEST(TextEngineCells, CharactersAreStoredAsTheirCodePageByte)
{
    TVaTerminal terminal(nullptr);
    terminal.AddControlText(u"\u20AC\u00E9\u0416", clWhite, clBlack);
    const TVaTerminalLine& line = terminal.Buffer().GetLine(0);
    EXPECT_EQ(static_cast<unsigned char>(line[0].Ch), 0x80) << "euro sign";
    EXPECT_EQ(static_cast<unsigned char>(line[1].Ch), 0xE9);
    // A character that the code page cannot hold is stored as '?'.
    EXPECT_EQ(line[2].Ch, '?') << "a character the code page lacks";
}

TEST(TextEngineCaret, ShrinkingTheScreenBringsTheCaretInside)
{
    TVaTerminal terminal(nullptr);
    terminal.GotoXY(79, 20);
    terminal.SetColumns(40);
    terminal.SetRows(10);
    EXPECT_EQ(terminal.CaretX(), 39);
    EXPECT_EQ(terminal.CaretY(), 9);
    EXPECT_NO_THROW(terminal.AddControlText(u"xy", clWhite, clBlack));
    EXPECT_EQ(LineText(terminal, 9).substr(39), "x");
    EXPECT_EQ(LineText(terminal, 8), "y");
}

TEST(TextEngineCaret, CaretPropertiesGoThroughGotoXY)
{
    TVaTerminal terminal(nullptr);
    terminal.SetCaretX(300);
    terminal.SetCaretY(-2);
    EXPECT_EQ(terminal.CaretX(), 79);
    EXPECT_EQ(terminal.CaretY(), 0);
}

TEST(TextEngineClear, ClearKeepsTheHistoryAndClearAllErasesIt)
{
    TVaTerminal terminal(nullptr);
    terminal.AddControlText(u"one\r\ntwo", clWhite, clBlack);
    terminal.Clear();
    EXPECT_EQ(LineText(terminal, 0), "");
    EXPECT_EQ(LineText(terminal, 25), "two");
    EXPECT_EQ(LineText(terminal, 26), "one");
    EXPECT_EQ(terminal.CaretX(), 3) << "the caret stays";
    EXPECT_TRUE(terminal.PaintPending());
    terminal.ClearAll();
    // Rows plus ScrollBackRows covers every line of the buffer, screen and history alike.
    for (int y = 0; y < terminal.Rows() + terminal.ScrollBackRows(); ++y)
        ASSERT_EQ(LineText(terminal, y), "") << y;
    EXPECT_EQ(terminal.CaretX(), 3);
}

TEST(TextEngineClear, BufferOnlyClearsAskForNoPaint)
{
    TForm form(nullptr);
    // The form is the owner and parent so that Paint can run and clear the pending flag. The
    // buffer-only clears are then checked for leaving that flag unset.
    auto* terminal = new TVaTerminal(&form);
    terminal->SetParent(&form);
    terminal->AddControlText(u"text", clWhite, clBlack);
    terminal->Paint();
    ASSERT_FALSE(terminal->PaintPending());
    terminal->ClearScreenBuffer();
    EXPECT_EQ(LineText(*terminal, 25), "text");
    terminal->ClearAllBuffer();
    EXPECT_EQ(LineText(*terminal, 25), "");
    EXPECT_FALSE(terminal->PaintPending());
}

TEST(TextEngineScroll, InsertAndScrollFIgnoresCountsBelowOne)
{
    TVaTerminal terminal(nullptr);
    terminal.AddControlText(u"x", clWhite, clBlack);
    terminal.InsertAndScrollF(0);
    terminal.InsertAndScrollF(-4);
    EXPECT_EQ(LineText(terminal, 0), "x");
    terminal.InsertAndScrollF(2);
    EXPECT_EQ(LineText(terminal, 2), "x");
}

TEST(TextEngineScroll, ArrivingLinesKeepAScrolledViewAtItsDistance)
{
    TVaTerminal terminal(nullptr);
    for (int i = 0; i < 40; ++i)
        terminal.AddControlText(u"line\r\n", clWhite, clBlack);
    // Scroll returns the lines it moved, with negative values going back into the history.
    // ScrollPos counts how far the view sits back from the newest lines.
    EXPECT_EQ(terminal.Scroll(-5), -5);
    EXPECT_EQ(terminal.ScrollPos(), 5);
    terminal.AddControlText(u"more\r\n", clWhite, clBlack);
    EXPECT_EQ(terminal.ScrollPos(), 5);
    EXPECT_EQ(terminal.Scroll(100), 5) << "back to the newest lines";
    EXPECT_EQ(terminal.ScrollPos(), 0);
}

TEST(TextEngineScroll, FarMovesStopAtTheEnds)
{
    struct Move {
        int Lines;
        int ScrollPos;
    };
    // A fresh terminal has 250 history rows. Starting 5 lines back, any move toward the newest
    // returns 5, and any move back returns 5 - 250 = -245. The int extremes check that a far move
    // stops at an end and does not overflow.
    const Move moves[] = {
        {1000, 0},
        {std::numeric_limits<int>::max(), 0},
        {-1000, 250},
        {std::numeric_limits<int>::min(), 250},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.Lines);
        TVaTerminal terminal(nullptr);
        ASSERT_EQ(terminal.Scroll(-5), -5);
        EXPECT_EQ(terminal.Scroll(move.Lines), 5 - move.ScrollPos);
        EXPECT_EQ(terminal.ScrollPos(), move.ScrollPos);
    }
}

TEST(TextEngineWrites, WithoutAPortOrAtDesignTimeNothingIsSent)
{
    TVaTerminal terminal(nullptr);
    EXPECT_FALSE(terminal.WriteChar('a'));
    EXPECT_FALSE(terminal.WriteText("abc"));
    EXPECT_EQ(terminal.WriteBuf("abc", 3), 0);
    // A design-time terminal sends nothing either.
    terminal.SetDesigning(true);
    EXPECT_FALSE(terminal.WriteChar('a'));
}

} // namespace
