// Find in the history and the screen: the matches, the view moved to the current one,
// and the colours they are drawn in. Only the drawing changes; cells keep their bytes
// and colours.
#include "VaTerminal.h"

namespace {

constexpr TColor FindMatchColor = clYellow;
constexpr TColor FindCurrentColor = 0x00A5FF; // orange
constexpr TColor FindTextColor = clBlack;

} // namespace

int TVaTerminal::Find(std::u16string_view Text, bool MatchCase)
{
    FFind = std::make_unique<TerminalFind>(Text, MatchCase);
    FFind->Search(*FBuffer, FColumns, FRows + FScrollBackRows);
    ShowCurrentMatch();
    return FFind->Count();
}

bool TVaTerminal::FindNext(bool Older)
{
    if (!FFind)
        return false;
    // A full search is a few milliseconds; the lines may have changed since.
    FFind->Search(*FBuffer, FColumns, FRows + FScrollBackRows);
    const bool wrapped = FFind->Step(Older);
    ShowCurrentMatch();
    return wrapped;
}

void TVaTerminal::EndFind()
{
    if (!FFind)
        return;
    FFind.reset();
    InvalidateAll();
}

void TVaTerminal::ShowCurrentMatch()
{
    if (const std::optional<int> line = FFind->CurrentLine(*FBuffer)) {
        // Down to a match on the screen, the view shows the newest lines again.
        if (*line < FScrollPos)
            SetViewOffset(*line < FRows ? 0 : *line);
        else if (*line >= FScrollPos + FRows)
            SetViewOffset(*line - FRows + 1);
    }
    // The marks changed where the buffer did not: nothing drawn may be kept.
    InvalidateAll();
}

void TVaTerminal::FindAfterTextOutput(int Lines)
{
    if (!FFind)
        return;
    const int count = FFind->Count();
    const int current = FFind->Current();
    const std::vector<int> changed = FFind->Refresh(*FBuffer, FColumns, FRows + FScrollBackRows, FRows);
    // New lines are drawn whole; a line in view that was drawn before and whose marks
    // changed is not redrawn by comparing its cells.
    if (!FPaused)
        for (int y : changed)
            if (y >= Lines && y >= FScrollPos && y < FScrollPos + FRows) {
                InvalidateAll();
                break;
            }
    if ((count != FFind->Count() || current != FFind->Current()) && OnFindChange)
        OnFindChange(this);
}

void TVaTerminal::ApplyFindColours(int Y, int X, TColor& Fg, TColor& Bg) const
{
    if (!FFind)
        return;
    switch (FFind->MarkAt(*FBuffer, Y, X)) {
    case TerminalFind::Mark::None: return;
    case TerminalFind::Mark::Match: Bg = FindMatchColor; break;
    case TerminalFind::Mark::Current: Bg = FindCurrentColor; break;
    }
    Fg = FindTextColor;
}
