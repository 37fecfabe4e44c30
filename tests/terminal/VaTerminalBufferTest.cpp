#include "TerminalFixture.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A buffer of a terminal that is not shown; the terminal gives it rows and colours.
class TerminalBuffer : public testing::Test {
protected:
    TerminalBuffer()
    {
        // These are the colours that blank cells take, as in the expected {' ', clLime, clBlue}.
        Owner.Font().SetColor(clLime);
        Owner.SetColor(clBlue);
    }

    // Marks logical lines 0 .. Count - 1 with 'a', 'b', ... in their first cell.
    static void Tag(TVaTerminalBuffer& Buffer, int Count)
    {
        for (int y = 0; y < Count; ++y)
            Buffer.SetCh(0, y, static_cast<char>('a' + y));
    }

    // The first cell of each logical line, '.' for a blank one.
    static std::string Tags(TVaTerminalBuffer& Buffer)
    {
        std::string tags;
        for (int y = 0; y < Buffer.Height(); ++y) {
            // Only a space becomes '.'; a cell that was never written has Ch 0 and goes into the
            // string as that byte.
            const char ch = Buffer.GetLine(y)[0].Ch;
            tags.push_back(ch == ' ' ? '.' : ch);
        }
        return tags;
    }

    TVaTerminal Owner{nullptr};
};

TEST_F(TerminalBuffer, NeedsAnOwner)
{
    try {
        TVaTerminalBuffer buffer(nullptr, 80, 26);
        FAIL();
    } catch (const EInvalidPointer& e) {
        EXPECT_STREQ(e.what(), "Owner of TVaTerminalBuffer cannot be nil !");
    }
}

TEST_F(TerminalBuffer, StartsWithZeroCellsAndTheCounterAtItsHeight)
{
    TVaTerminalBuffer buffer(&Owner, 80, 26);
    // A new buffer starts with WinPos at its height and with Modified set; its cells are all-zero,
    // not blank in the owner's colours.
    EXPECT_EQ(buffer.WinPos(), 26);
    EXPECT_TRUE(buffer.Modified());
    EXPECT_EQ(buffer.GetLine(0).size(), 80u);
    EXPECT_EQ(buffer.GetLine(25)[79], (TVaTerminalChar{0, 0, 0}));
}

TEST_F(TerminalBuffer, AddressesLogicalLinesFromTheNewest)
{
    TVaTerminalBuffer buffer(&Owner, 80, 26);
    struct Case {
        int Inserts;
        int Line;
        int Physical;
    };
    const Case cases[] = {{0, 0, 0}, {0, 1, 25}, {0, 25, 1}, {1, 0, 1}, {1, 1, 0}, {27, 0, 1}, {27, 2, 25}};
    int done = 0;
    for (const Case& c : cases) {
        for (; done < c.Inserts; ++done)
            buffer.InsertLineAndScroll();
        EXPECT_EQ(buffer.PhysicalIndex(c.Line), c.Physical) << "after " << c.Inserts << " inserts, line " << c.Line;
        // GetLine returns the stored line itself, the same object on every call.
        EXPECT_EQ(&buffer.GetLine(c.Line), &buffer.GetLine(c.Line)) << "the live line";
    }
}

TEST_F(TerminalBuffer, ScrollingMakesABlankNewestLineInTheCurrentColours)
{
    TVaTerminalBuffer buffer(&Owner, 10, 5);
    Tag(buffer, 5);
    buffer.InsertLineAndScroll();
    // Every line moves one older, and 'e' on the oldest line falls out of the 5-line ring.
    EXPECT_EQ(Tags(buffer), ".abcd");
    EXPECT_EQ(buffer.GetLine(0)[9], (TVaTerminalChar{' ', clLime, clBlue}));
    Owner.Font().SetColor(clRed);
    buffer.InsertLineAndScroll();
    // The line blanked by the second scroll takes red, because the colour is read when the line is
    // blanked.
    EXPECT_EQ(buffer.GetFCol(3, 0), clRed) << "colours read when the line is blanked";
}

TEST_F(TerminalBuffer, TheCounterWrapsWithoutMovingLines)
{
    TVaTerminalBuffer buffer(&Owner, 4, 5);
    for (int i = 0; i < 14 - 5; ++i)
        buffer.InsertLineAndScroll();
    ASSERT_EQ(buffer.WinPos(), 14) << "one short of three times the height";
    Tag(buffer, 5);
    buffer.InsertLineAndScroll();
    // Going to 15 would reach three times the height, so the counter goes back to 5; 15 and 5 both
    // leave 0 modulo 5, so no line has to move.
    EXPECT_EQ(buffer.WinPos(), 5);
    EXPECT_EQ(Tags(buffer), ".abcd");
    buffer.InsertLineAndScroll();
    EXPECT_EQ(Tags(buffer), "..abc");
}

TEST_F(TerminalBuffer, RangeErrorsNameTheirTestInOrder)
{
    TVaTerminalBuffer buffer(&Owner, 80, 26);
    struct Case {
        const char* Name;
        std::function<void()> Call;
        const char* Message;
        bool Modifies;
    };
    const Case cases[] = {
        {"line before column", [&] { buffer.GetFCol(80, 26); }, "Line out of range in TVaTerminalBuffer.GetCh", false},
        {"negative line", [&] { buffer.GetFCol(0, -1); }, "Line out of range in TVaTerminalBuffer.GetCh", false},
        {"column", [&] { buffer.GetBCol(80, 0); }, "Column out of range in TVaTerminalBuffer.GetCh", false},
        {"GetLine", [&] { buffer.GetLine(26); }, "Line out of range in TVaTerminalBuffer.GetLine", true},
        {"SetCh column", [&] { buffer.SetCh(-1, 0, 'x'); }, "Column out of range in TVaTerminalBuffer.GetCh", true},
        {"SetFCol line", [&] { buffer.SetFCol(0, 26, 0); }, "Line out of range in TVaTerminalBuffer.GetCh", true},
        {"SetBCol column", [&] { buffer.SetBCol(80, 25, 0); }, "Column out of range in TVaTerminalBuffer.GetCh", true},
    };
    for (const Case& c : cases) {
        buffer.SetModified(false);
        try {
            c.Call();
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const ERangeError& e) {
            EXPECT_STREQ(e.what(), c.Message) << c.Name;
        }
        // The getter cases leave Modified false; GetLine and the setters set it even though they
        // then throw.
        EXPECT_EQ(buffer.Modified(), c.Modifies) << c.Name;
    }
}

TEST_F(TerminalBuffer, ClearScreenPushesTheScreenIntoTheHistory)
{
    // The test expects the screen to be the newest 25 lines: ClearScreen moves them 25 lines older
    // and blanks the newest 25.
    TVaTerminalBuffer buffer(&Owner, 10, 275);
    for (int y = 0; y < 25; ++y)
        buffer.SetCh(0, y, 'x');
    buffer.ClearScreen();
    for (int y = 0; y < 25; ++y)
        EXPECT_EQ(buffer.GetLine(y)[0].Ch, ' ') << y;
    for (int y = 25; y < 50; ++y)
        EXPECT_EQ(buffer.GetLine(y)[0].Ch, 'x') << y;
}

TEST_F(TerminalBuffer, ClearBufferBlanksEverythingAndKeepsTheCounter)
{
    TVaTerminalBuffer buffer(&Owner, 3, 4);
    buffer.InsertLineAndScroll();
    buffer.SetModified(false);
    buffer.ClearBuffer();
    EXPECT_TRUE(buffer.Modified());
    // The insert took WinPos from 4 to 5; ClearBuffer blanks cells without moving the counter.
    EXPECT_EQ(buffer.WinPos(), 5);
    for (int y = 0; y < 4; ++y)
        for (const TVaTerminalChar& cell : buffer.GetLine(y))
            EXPECT_EQ(cell, (TVaTerminalChar{' ', clLime, clBlue}));
}

TEST_F(TerminalBuffer, WidthChangesCutAndBlank)
{
    TVaTerminalBuffer buffer(&Owner, 6, 3);
    for (int x = 0; x < 6; ++x)
        buffer.SetCh(x, 1, static_cast<char>('A' + x));
    buffer.SetModified(false);
    buffer.AdjustWidth(6);
    // AdjustWidth sets Modified even when the width stays the same.
    EXPECT_TRUE(buffer.Modified()) << "also when nothing changes";
    buffer.AdjustWidth(3);
    EXPECT_EQ(buffer.GetLine(1).size(), 3u);
    buffer.AdjustWidth(6);
    EXPECT_EQ(buffer.GetLine(1)[2].Ch, 'C');
    EXPECT_EQ(buffer.GetLine(1)[3], (TVaTerminalChar{' ', clLime, clBlue})) << "cut cells come back blank";
    EXPECT_EQ(buffer.GetLine(2)[5], (TVaTerminalChar{' ', clLime, clBlue}));
}

TEST_F(TerminalBuffer, HeightChangesKeepTheScreenAndTheHistoryInOrder)
{
    Owner.SetRows(3);
    struct Case {
        const char* Name;
        int Inserts; // before tagging: moves the newest line round the ring
        int NewHeight;
        const char* Tags;
        int WinPos;
    };
    const Case cases[] = {
        // Newest at 0, screen top at 3: the screen wraps, older lines move up.
        {"grow, screen wrapping the ring's end", 0, 8, "abcde...", 8},
        // Newest at 2, screen top at 0: the older lines move up all the same, so that
        // no blank lines open a gap inside the history.
        {"grow, screen not wrapping", 2, 8, "abcde...", 10},
        {"shrink keeps the newest lines", 0, 4, "abcd", 7},
        {"shrink from a wrapped counter", 9, 3, "abc", 5},
        {"same height", 0, 5, "abcde", 5},
    };
    for (const Case& c : cases) {
        TVaTerminalBuffer buffer(&Owner, 2, 5);
        for (int i = 0; i < c.Inserts; ++i)
            buffer.InsertLineAndScroll();
        Tag(buffer, 5);
        buffer.SetModified(false);
        buffer.AdjustHeight(c.NewHeight);
        EXPECT_TRUE(buffer.Modified()) << c.Name;
        EXPECT_EQ(buffer.Height(), c.NewHeight) << c.Name;
        EXPECT_EQ(Tags(buffer), c.Tags) << c.Name;
        // Whatever the resize did, WinPos modulo the new height must still be the slot of the
        // newest line.
        EXPECT_EQ(buffer.WinPos() % c.NewHeight, buffer.PhysicalIndex(0)) << c.Name;
        EXPECT_EQ(buffer.WinPos(), c.WinPos) << c.Name;
    }
}

TEST_F(TerminalBuffer, AssignCopiesOnlyTheScreenLines)
{
    Owner.SetRows(3);
    TVaTerminalBuffer source(&Owner, 4, 6);
    source.InsertLineAndScroll();
    Tag(source, 6);
    source.SetModified(false);
    TVaTerminalBuffer copy(&Owner, 2, 9);
    // Assign takes the source's width, height, WinPos and Modified flag, but copies only the three
    // screen lines.
    copy.Assign(source);
    EXPECT_EQ(copy.Width(), 4);
    EXPECT_EQ(copy.Height(), 6);
    EXPECT_EQ(copy.WinPos(), source.WinPos());
    EXPECT_FALSE(copy.Modified());
    EXPECT_EQ(Tags(copy).substr(0, 3), "abc");
    EXPECT_EQ(copy.GetLine(3)[0].Ch, 0) << "history is not copied";
    // The copy has lines of its own, so writing to it leaves the source unchanged.
    EXPECT_NE(&copy.GetLine(0), &source.GetLine(0)) << "lines stay the copy's own";
    copy.SetCh(1, 0, 'z');
    EXPECT_NE(source.GetLine(0)[1].Ch, 'z');
}

TEST_F(TerminalBuffer, LinesHoldNoCellsUntilWritten)
{
    TVaTerminalBuffer buffer(&Owner, 4, 6);
    // An unwritten line has no storage, and reading a cell from it returns 0 without creating any
    // storage or setting Modified.
    EXPECT_EQ(buffer.StoredLine(2), nullptr);
    EXPECT_EQ(buffer.GetFCol(3, 2), 0);
    buffer.SetModified(false);
    EXPECT_EQ(buffer.StoredLine(2), nullptr) << "reading it gives it none";
    EXPECT_FALSE(buffer.Modified());
    buffer.SetCh(1, 2, 'x');
    ASSERT_NE(buffer.StoredLine(2), nullptr);
    // Writing one cell stores the whole line; the other cells stay zero, not blank.
    EXPECT_EQ(*buffer.StoredLine(2), (TVaTerminalLine{{0, 0, 0}, {'x', 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(buffer.StoredLine(6), nullptr);
    buffer.AdjustWidth(5);
    EXPECT_EQ(buffer.GetLine(3)[4], (TVaTerminalChar{' ', clLime, clBlue})) << "widened lines get blank cells";
}

TEST_F(TerminalBuffer, AssignLetsGoOfTheLinesItNoLongerCopies)
{
    Owner.SetRows(3);
    TVaTerminalBuffer source(&Owner, 4, 20);
    Tag(source, 20);
    TVaTerminalBuffer copy(&Owner, 4, 20);
    copy.Assign(source, 10, 13);
    auto held = [&](int Y) { return copy.StoredLine(Y) != nullptr; };
    EXPECT_TRUE(held(0) && held(2) && held(10) && held(12));
    EXPECT_FALSE(held(3) || held(9) || held(13));
    EXPECT_EQ((*copy.StoredLine(11))[0].Ch, 'l');

    source.InsertLineAndScroll();
    source.InsertLineAndScroll();
    // After two scrolls the earlier view lines sit at 12 to 14 and the former screen lines at 3
    // and 4; a plain Assign releases all of them and keeps only the screen. LinesAdded matches the
    // source's two scrolls.
    copy.Assign(source);
    EXPECT_TRUE(held(0) && held(1) && held(2));
    EXPECT_FALSE(held(3) || held(4)) << "the former screen lines";
    EXPECT_FALSE(held(12) || held(13) || held(14)) << "the former view";
    EXPECT_EQ(copy.LinesAdded(), 2);
}

} // namespace
