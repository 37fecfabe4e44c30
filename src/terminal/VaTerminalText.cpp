#include "VaTerminal.h"

#include "platform/core/CodePage.h"
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

constexpr char16_t BS = 8;
constexpr char16_t TAB = 9;
constexpr char16_t LF = 10;
constexpr char16_t CR = 13;
constexpr int TabWidth = 8;

// The characters the text engine acts on rather than stores.
template <typename Unit>
bool IsControl(Unit Ch)
{
    const auto c = static_cast<std::make_unsigned_t<Unit>>(Ch);
    return c == BS || c == TAB || c == LF || c == CR;
}

} // namespace

TVaTerminalChar& TVaTerminal::CaretCell()
{
    TVaTerminalLine& line = FBuffer->GetLine(FCaretY);
    if (FCaretX < 0 || FCaretX >= FBuffer->Width())
        throw ERangeError("Column out of range in TVaTerminalBuffer.GetCh");
    return line[static_cast<std::size_t>(FCaretX)];
}

void TVaTerminal::NewLine()
{
    if (FCaretY > 0)
        --FCaretY;
    else if (FInTextOutput) {
        FBuffer->InsertLineAndScroll();
        ++FPendingLines;
    } else
        InsertAndScrollF(1);
    FCaretX = 0;
}

void TVaTerminal::BeginTextOutput()
{
    DropSelectionBeforeOutput();
    HideCaretForDrawing();
    FInTextOutput = true;
    FPendingLines = 0;
}

// The lines a text output added are drawn as one shift, also when the output stops
// at an error half way.
void TVaTerminal::EndTextOutput()
{
    FInTextOutput = false;
    const int lines = std::exchange(FPendingLines, 0);
    UpdateCaretPos();
    DrawTextOutput(lines);
    ShowCaretAfterDrawing();
}

template <typename Unit, typename ToByte>
void TVaTerminal::WriteControlText(std::basic_string_view<Unit> Text, TColor Color, TColor Bkg, ToByte Narrow)
{
    BeginTextOutput();
    try {
        for (std::size_t i = 0; i < Text.size(); ++i) {
            const auto c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(Text[i]));
            const char16_t previous =
                i > 0 ? static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(Text[i - 1])) : 0;
            switch (c) {
            case BS:
                if (FCaretX > 0) {
                    --FCaretX;
                    CaretCell().Ch = ' ';
                }
                break;
            case TAB:
                for (int n = 0; n < TabWidth; ++n) {
                    CaretCell().Ch = ' ';
                    if (++FCaretX >= FColumns)
                        NewLine();
                }
                break;
            case LF:
                if (previous != CR)
                    NewLine();
                break;
            case CR:
                if (previous != LF)
                    NewLine();
                break;
            default: {
                // A run of plain characters goes into the caret's line in one go, up to
                // the line's end; the next character then meets the checks as before.
                TVaTerminalChar* cell = &CaretCell();
                const int limit = std::min(FColumns, FBuffer->Width());
                const std::size_t room = FCaretX < limit ? static_cast<std::size_t>(limit - FCaretX) : 1;
                std::size_t n = 1;
                while (n < room && i + n < Text.size() && !IsControl(Text[i + n]))
                    ++n;
                for (std::size_t k = 0; k < n; ++k)
                    cell[k] = {Narrow(Text[i + k]), Color, Bkg};
                if constexpr (std::is_same_v<Unit, char>)
                    TellPlaced(&Text[i], n);
                i += n - 1;
                FCaretX += static_cast<int>(n);
                if (FCaretX >= FColumns)
                    NewLine();
                break;
            }
            }
        }
    } catch (...) {
        FInTextOutput = false;
        DrawTextOutput(std::exchange(FPendingLines, 0));
        throw;
    }
    EndTextOutput();
}

void TVaTerminal::TellPlaced(const char* At, std::size_t Count)
{
    if (!OnReceivedPlaced || FShownBlock.empty())
        return;
    const std::less<const char*> before;
    if (before(At, FShownBlock.data()) || !before(At, FShownBlock.data() + FShownBlock.size()))
        return;
    OnReceivedPlaced(static_cast<int>(At - FShownBlock.data()), static_cast<int>(Count), FCaretX, FCaretY);
}

void TVaTerminal::AddControlText(std::u16string_view Text, TColor Color, TColor Bkg)
{
    WriteControlText(Text, Color, Bkg, [](char16_t Ch) { return codepage::NarrowChar(Ch); });
}

void TVaTerminal::AddControlBytes(std::string_view Bytes, TColor Color, TColor Bkg)
{
    WriteControlText(Bytes, Color, Bkg, [](char Ch) { return Ch; });
}

void TVaTerminal::AddText(std::string_view Text)
{
    BeginTextOutput();
    try {
        for (char ch : Text) {
            CaretCell().Ch = ch;
            if (++FCaretX >= FColumns)
                NewLine();
        }
    } catch (...) {
        FInTextOutput = false;
        DrawTextOutput(std::exchange(FPendingLines, 0));
        throw;
    }
    EndTextOutput();
}

void TVaTerminal::GotoXY(int X, int Y)
{
    if (X >= FColumns)
        X = FColumns - 1;
    if (X < 0)
        X = 0;
    if (Y >= FRows)
        Y = FRows - 1;
    if (Y < 0)
        Y = 0;
    FCaretX = X;
    FCaretY = Y;
    UpdateCaretPos();
}

// A caret that a smaller screen left outside would make every later character fail.
void TVaTerminal::ClampCaret()
{
    FCaretX = std::clamp(FCaretX, 0, FColumns - 1);
    FCaretY = std::clamp(FCaretY, 0, FRows - 1);
}

void TVaTerminal::InsertAndScrollF(int nrLines)
{
    if (nrLines < 1)
        return;
    UpdateDisplay();
    for (int i = 0; i < nrLines; ++i)
        FBuffer->InsertLineAndScroll();
    DropSelectionOutOfHistory();
    if (ViewHeld()) {
        DrawTextOutput(nrLines);
        return;
    }
    if (nrLines < FRows - 2)
        ScrollDisplay(-nrLines);
    else
        InvalidateAll();
}

int TVaTerminal::Scroll(int nrLines)
{
    const int before = FScrollPos;
    // A far move stops at the end it heads for; the bar's handler cuts it to the top.
    const std::int64_t proposed = std::int64_t{FScrollBar->Position()} + nrLines;
    int position = static_cast<int>(std::clamp<std::int64_t>(proposed, 0, std::numeric_limits<int>::max()));
    ScrollBarScroll(FScrollBar, scPosition, position);
    // The flag stays as the scroll bar's handler left it: set after a shift, clear
    // when it chose a full repaint, which must then draw.
    if (FScrollPos != before) {
        Invalidate();
        FScrollBar->SetPosition(position);
    }
    return before - FScrollPos;
}

void TVaTerminal::Clear()
{
    FBuffer->ClearScreen();
    FollowNewLines(FRows);
    // Its new lines push the oldest out of the history, matches and all.
    FindAfterTextOutput(FRows);
    InvalidateAll();
}

void TVaTerminal::ClearAll()
{
    ClearSelection();
    FBuffer->ClearBuffer();
    InvalidateAll();
}

void TVaTerminal::ClearScreenBuffer()
{
    FBuffer->ClearScreen();
    FollowNewLines(FRows);
}

void TVaTerminal::ClearAllBuffer()
{
    ClearSelection();
    FBuffer->ClearBuffer();
}
