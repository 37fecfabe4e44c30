// The selection's life in a terminal of its own: it keeps to its text while lines
// arrive, and goes when its text does; a bare terminal keeps its keys and mouse as
// before.
#include "TerminalFixture.h"

#include <QClipboard>
#include <QGuiApplication>

#include <functional>
#include <utility>
#include <vector>

using namespace terminal_testing;

namespace {

void Lines(TVaTerminal& Terminal, int From, int Count)
{
    std::string text;
    for (int i = From; i < From + Count; ++i)
        text += "line " + std::to_string(i) + " of words\r\n";
    Terminal.AddControlBytes(text, clWhite, clBlack);
}

class SelectionTerminal : public TerminalWindow {
protected:

    // A double click on the word at Column of logical line Y.
    void DoubleClick(int Column, int Y)
    {
        QWidget* window = Terminal->Widget()->window();
        const QPoint at = Terminal->Widget()->mapTo(window, Terminal->CellRect(Column, Y).center());
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
    }

    // Whether a full repaint draws what the picture shows: no stale highlight.
    bool PictureIsTheBuffer()
    {
        Settle();
        const QImage shown = Terminal->DrawBuffer().Image().copy();
        Terminal->InvalidateView();
        Settle();
        return Terminal->DrawBuffer().Image() == shown;
    }
};

struct AfterCase {
    const char* Name;
    std::function<void(TVaTerminal&)> Then;
    // The selected text after it, empty when the selection went.
    std::string Kept;
};

class SelectionAfter : public SelectionTerminal, public testing::WithParamInterface<AfterCase> {};

TEST_P(SelectionAfter, KeepsToItsTextOrGoes)
{
    Terminal->SetViewKeys(true);
    Terminal->SetScrollBackRows(50);
    Lines(*Terminal, 0, 30);
    Terminal->AddControlBytes("partial words", clWhite, clBlack);
    Settle();
    // "line 27": logical line 3 (line 29 sits above the caret's line).
    DoubleClick(5, 3);
    ASSERT_EQ(Terminal->SelectedText().toStdString(), "27");
    GetParam().Then(*Terminal);
    EXPECT_EQ(Terminal->HasSelection(), !GetParam().Kept.empty());
    EXPECT_EQ(Terminal->SelectedText().toStdString(), GetParam().Kept);
    EXPECT_TRUE(PictureIsTheBuffer());
}

const AfterCase AfterCases[] = {
    {"HundredLinesArrive", [](TVaTerminal& Terminal) { Lines(Terminal, 30, 100); }, ""},
    {"FortyLinesArrive", [](TVaTerminal& Terminal) { Lines(Terminal, 30, 40); }, "27"},
    {"TextEndsTheCaretLine", [](TVaTerminal& Terminal) {
         Terminal.AddControlBytes(" and more\r\n", clWhite, clBlack);
     }, "27"},
    {"TextWrittenIntoIt", [](TVaTerminal& Terminal) {
         Terminal.GotoXY(5, 3);
         Terminal.AddText("99");
     }, ""},
    {"ClearAll", [](TVaTerminal& Terminal) { Terminal.ClearAll(); }, ""},
    {"FewerRows", [](TVaTerminal& Terminal) { Terminal.SetRows(10); }, "27"},
};

INSTANTIATE_TEST_SUITE_P(Selection, SelectionAfter, testing::ValuesIn(AfterCases),
                         [](const testing::TestParamInfo<AfterCase>& Info) { return Info.param.Name; });

// A history made shorter drops its oldest lines; made longer again it gains blank ones
// in their place, which the selection that began on a dropped line must not take.
TEST_F(SelectionTerminal, ASelectionWhoseStartLeftAShorterHistoryStaysGone)
{
    const std::vector<std::pair<const char*, std::function<void(TVaTerminal&, int)>>> resizes = {
        {"rows", [](TVaTerminal& Terminal, int By) { Terminal.SetRows(Terminal.Rows() + By); }},
        {"scroll-back rows",
         [](TVaTerminal& Terminal, int By) { Terminal.SetScrollBackRows(Terminal.ScrollBackRows() + By); }},
    };
    Terminal->SetViewKeys(true);
    Terminal->SetScrollBackRows(50);
    for (const auto& [name, resize] : resizes) {
        SCOPED_TRACE(name);
        Lines(*Terminal, 0, 80);
        Terminal->SelectAll();
        ASSERT_TRUE(Terminal->HasSelection());
        resize(*Terminal, -10);
        resize(*Terminal, 10);
        EXPECT_FALSE(Terminal->HasSelection()) << Terminal->SelectedText().toStdString();
        EXPECT_TRUE(PictureIsTheBuffer());
    }
}

TEST_F(SelectionTerminal, WithoutViewKeysTheMouseSelectsNothingAndCtrlShiftCIsAControlCode)
{
    Focus();
    std::u16string pressed;
    Terminal->OnKeyPress = [&](TObject*, char16_t& Key) { pressed += Key; };
    Lines(*Terminal, 0, 5);
    Settle();
    DoubleClick(5, 3);
    EXPECT_FALSE(Terminal->HasSelection());
    QTest::keyClick(Terminal->Widget(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pressed, u"\x03");

    Terminal->SetViewKeys(true);
    DoubleClick(5, 3);
    EXPECT_TRUE(Terminal->HasSelection());
    QTest::keyClick(Terminal->Widget(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(Terminal->Widget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(pressed, u"\x03\x03") << "Ctrl+Shift+C copies; Ctrl+C stays the control code";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "2");
}

TEST_F(SelectionTerminal, SelectAllTakesTheLinesThatHoldText)
{
    Lines(*Terminal, 0, 3);
    Terminal->SelectAll();
    EXPECT_EQ(Terminal->SelectedText(), "line 0 of words\nline 1 of words\nline 2 of words");
    Terminal->ClearAll();
    Terminal->SelectAll();
    EXPECT_FALSE(Terminal->HasSelection());
}

} // namespace
