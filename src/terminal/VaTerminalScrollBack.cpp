// The view into the history beyond the scroll bar: a view that holds its lines while
// data arrive (scrolled back with AnchorView, or paused), the keys and the wheel that
// move it, and where the keyboard's context menu comes up.
#include "VaTerminal.h"

#include <QApplication>

#include <algorithm>
#include <limits>

namespace {

constexpr int WheelNotch = 120;

} // namespace

void TVaTerminal::SetViewOffset(int Offset)
{
    Scroll(FScrollPos - std::clamp(Offset, 0, FScrollBackRows));
}

void TVaTerminal::SetAnchorView(bool Value)
{
    if (Value == FAnchorView)
        return;
    FAnchorView = Value;
    FLinesBelow = 0;
    ViewChanged();
}

void TVaTerminal::SetPaused(bool Value)
{
    if (Value == FPaused)
        return;
    if (Value && !ViewHeld())
        FLinesBelow = 0;
    FPaused = Value;
    if (!Value) {
        FLinesBelow = 0;
        SetViewOffset(0);
        // Lines that arrived while paused were not drawn.
        if (!FPainted)
            InvalidateAll();
    }
    ViewChanged();
}

int TVaTerminal::FollowNewLines(int Lines)
{
    DropSelectionOutOfHistory();
    if (Lines <= 0)
        return 0;
    if (!ViewHeld()) {
        FLinesBelow = 0;
        return Lines;
    }
    FLinesBelow = static_cast<int>(std::min<long long>(static_cast<long long>(FLinesBelow) + Lines,
                                                       std::numeric_limits<int>::max()));
    // Lines that leave the history take the view's top rows with them.
    const int offset = static_cast<int>(std::min<long long>(static_cast<long long>(FScrollPos) + Lines, FScrollBackRows));
    const int moved = offset - FScrollPos;
    if (moved != 0) {
        FScrollPos = offset;
        SetScrollBarToView();
        UpdateCaretPos();
    }
    ViewChanged();
    return Lines - moved;
}

void TVaTerminal::KeepHeldView(int Offset)
{
    if (Offset <= 0)
        return;
    FScrollPos = std::min(Offset, FScrollBackRows);
    SetScrollBarToView();
}

void TVaTerminal::SetScrollBarToView()
{
    FScrollBar->SetPosition(FScrollBar->Max() + 1 - FScrollBar->PageSize() - FScrollPos);
}

void TVaTerminal::ViewMoved()
{
    if (FScrollPos == 0 && !FPaused)
        FLinesBelow = 0;
    ViewChanged();
}

void TVaTerminal::ViewChanged()
{
    if (OnViewChange)
        OnViewChange(this);
}

bool TVaTerminal::ViewKey(std::uint16_t Key, TShiftState Shift)
{
    const bool shiftOnly = Shift == TShiftState().Include(ssShift);
    if (Key == VK_PAUSE && Shift == TShiftState()) {
        SetPaused(!FPaused);
        return true;
    }
    if (!shiftOnly)
        return false;
    switch (Key) {
    case VK_PRIOR: Scroll(-(FRows - 1)); return true;
    case VK_NEXT: Scroll(FRows - 1); return true;
    case VK_HOME: SetViewOffset(FScrollBackRows); return true;
    case VK_END: SetViewOffset(0); return true;
    default: return false;
    }
}

void TVaTerminal::ShowNewestForTyping()
{
    if (FAnchorView && !FPaused && FScrollPos > 0)
        SetViewOffset(0);
}

bool TVaTerminal::DoMouseWheel(TShiftState Shift, int WheelDelta, int X, int Y)
{
    if (!FViewKeys)
        return TCustomControl::DoMouseWheel(Shift, WheelDelta, X, Y);
    // A fine-stepped wheel gives parts of a notch; they add up to whole lines.
    const int units = FWheelRest + WheelDelta * QApplication::wheelScrollLines();
    const int lines = units / WheelNotch;
    FWheelRest = units % WheelNotch;
    if (lines != 0)
        Scroll(-lines);
    return true;
}

QPoint TVaTerminal::ContextPopupPoint() const
{
    // At the caret; a caret the view does not show gives the nearest edge.
    const QRect cell = CellRect(FCaretX, FCaretY);
    const QRect area(FTextLeft, FTextTop, FTextWidth, FTextHeight);
    return {std::clamp(cell.left(), area.left(), area.right()), std::clamp(cell.bottom() + 1, area.top(), area.bottom())};
}

QRect TVaTerminal::CellRect(int Column, int Line) const
{
    return {FTextLeft + Column * FCharWidth, FTextTop + FTextHeight - (Line - FScrollPos + 1) * FLineHeight, FCharWidth,
            FLineHeight};
}
