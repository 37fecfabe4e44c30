/*
 * Draws the terminal into an off-screen image, FDrawBuffer, and copies the drawn part to the
 * control. Paint draws the whole view. UpdateDisplay, DrawTextOutput and ScrollDisplay redraw only
 * what moved or changed, comparing rows with FOldBuffer, the copy RememberDrawn takes after each
 * drawing. Cells are drawn in runs that share colours. FDrawFinOK records whether the last drawing
 * finished, and the incremental paths fall back to a full repaint through InvalidateAll when it
 * did not. The caret is hidden while drawing, then placed and shown again afterwards.
 */
#include "VaTerminal.h"

#include <QPainter>

#include <algorithm>

QRect TVaTerminal::RowRect(int Y) const
{
    // Logical rows count up from the bottom. With FTextTop 0, FTextHeight 384, FLineHeight 16 and
    // FScrollPos 0, row 0 has its top at 368 and row 23 at 0.
    return QRect(FTextLeft, FTextTop + FTextHeight - (Y - FScrollPos + 1) * FLineHeight, FTextWidth, FLineHeight);
}

void TVaTerminal::InvalidateAll()
{
    // Clearing FFromScroll keeps the Paint this requests from being skipped.
    FFromScroll = false;
    Invalidate();
}

void TVaTerminal::RememberDrawn()
{
    // A view into the history compares its rows with what was drawn there too.
    FOldBuffer->Assign(*FBuffer, FScrollPos, FScrollPos + FRows);
}

void TVaTerminal::PrepareCanvas()
{
    TCanvas& canvas = FDrawBuffer->Canvas();
    canvas.Font().Assign(FFont.get());
    // The run colours start as cell (0, 0)'s, so the canvas holds a known colour before the first
    // run; DrawRow changes them only when a cell differs.
    FRunFg = FBuffer->GetFCol(0, 0);
    FRunBg = FBuffer->GetBCol(0, 0);
    canvas.Font().SetColor(FRunFg);
    canvas.Brush.Color = FRunBg;
    canvas.Brush.Style = bsSolid;
    // ETO_OPAQUE fills each run's background with the brush colour as its text is drawn.
    canvas.TextFlags |= ETO_OPAQUE;
    FRun.clear();
}

void TVaTerminal::OutputRun()
{
    if (FRun.empty())
        return;
    const int count = static_cast<int>(FRun.size());
    // Advances of FCharWidth keep every glyph on the cell grid whatever widths the font has. The
    // array is rebuilt, at least a full row long, when it is too short or the character width has
    // changed.
    if (static_cast<int>(FAdvances.size()) < count || FAdvances.front() != FCharWidth)
        FAdvances.assign(static_cast<std::size_t>(std::max(count, FColumns)), FCharWidth);
    TCanvas& canvas = FDrawBuffer->Canvas();
    canvas.ExtTextOutCells(FRunX, FRunY, canvas.TextFlags, FRun.data(), count, FAdvances.data());
    // FDrawnRect grows to cover each run, so only the drawn area is copied to the control.
    FDrawnRect |= QRect(FRunX, FRunY, count * FCharWidth, FLineHeight);
    FRun.clear();
}

void TVaTerminal::DrawRow(int Y, bool Compare, int Shift)
{
    TCanvas& canvas = FDrawBuffer->Canvas();
    // GetLine marks the buffer modified and gives a row without cells its cells, which is why the
    // callers clear Modified only after drawing.
    const TVaTerminalLine& line = FBuffer->GetLine(Y);
    // Shift is the number of lines added since the last drawing, so a line now at Y was drawn at Y
    // - Shift. With 3 new lines, row 5 is compared with old row 2.
    const TVaTerminalLine* old = Compare ? FOldBuffer->StoredLine(Y - Shift) : nullptr;
    FRunY = FTextTop + FTextHeight - (Y - FScrollPos + 1) * FLineHeight;
    const int columns = std::min(FColumns, static_cast<int>(line.size()));
    for (int i = 0; i < columns; ++i) {
        const TVaTerminalChar& cell = line[static_cast<std::size_t>(i)];
        // A cell the last drawn copy lacks counts as changed.
        if (old && i < static_cast<int>(old->size()) && (*old)[static_cast<std::size_t>(i)] == cell) {
            // An unchanged cell ends the current run, so a run never covers cells that are left as
            // drawn.
            OutputRun();
            continue;
        }
        TColor fg = cell.FCol;
        TColor bg = cell.BCol;
        // Per cell: the call only while a search is open.
        if (FFind)
            ApplyFindColours(Y, i, fg, bg);
        ApplySelectionColours(Y, i, cell, fg, bg);
        // A colour change first draws the run collected so far in the old colours.
        if (fg != FRunFg) {
            OutputRun();
            FRunFg = fg;
            canvas.Font().SetColor(FRunFg);
        }
        if (bg != FRunBg) {
            OutputRun();
            FRunBg = bg;
            canvas.Brush.Color = FRunBg;
            canvas.Brush.Style = bsSolid;
        }
        if (FRun.empty())
            FRunX = FTextLeft + i * FCharWidth;
        FRun.push_back(cell.Ch);
    }
    OutputRun();
}

void TVaTerminal::CopyToControl(const QRect& Rect)
{
    if (!Rect.isEmpty())
        UpdateRect(Rect);
}

void TVaTerminal::Paint()
{
    PaintDone();
    if (HasState(csDesigning)) {
        FDrawBuffer->SetSize(FTextWidth, FTextHeight);
        FDrawBuffer->Canvas().Brush.Color = FColor;
        FDrawBuffer->Canvas().FillRect(FDrawBuffer->Image().rect());
        CopyToControl(Widget()->rect());
        return;
    }
    // A paint while FFromScroll is set draws nothing and only clears the flag.
    if (FFromScroll) {
        FFromScroll = false;
        return;
    }
    HideCaretForDrawing();
    FDrawFinOK = false;
    FDrawnRect = QRect();
    // This runs after success and after a throw alike, so the caret returns and FOldBuffer matches
    // the image. FDrawFinOK becomes true only when every row was drawn.
    auto closing = [this] {
        HideCaretForDrawing();
        CopyToControl(FDrawnRect);
        if (FCaretCreated && FCursorType != crsNone)
            UpdateCaretPos();
        ShowCaretAfterDrawing();
        RememberDrawn();
        FBuffer->SetModified(false);
    };
    try {
        FDrawBuffer->SetSize(FTextWidth, FTextHeight);
        PrepareCanvas();
        // The fill clears the area past the rows' cells, which DrawRow does not touch.
        FDrawBuffer->Canvas().FillRect(FDrawBuffer->Image().rect());
        for (int y = FScrollPos; y < FScrollPos + FRows; ++y)
            DrawRow(y, false, 0);
        FDrawFinOK = true;
    } catch (...) {
        closing();
        throw;
    }
    closing();
    FPainted = true;
}

void TVaTerminal::UpdateDisplay()
{
    if (!FBuffer->Modified())
        return;
    // A full paint is on its way and will draw every cell.
    if (FullPaintPending())
        return;
    // A paused view draws nothing; the picture no longer follows the buffer, so the
    // next move of the view repaints it whole.
    if (FPaused) {
        FPainted = false;
        return;
    }
    // Each row in view is compared with the same logical row, because no lines were added.
    DrawChangedRows(FScrollPos, 0);
}

void TVaTerminal::DrawChangedRows(int From, int Shift)
{
    HideCaretForDrawing();
    FDrawFinOK = false;
    PrepareCanvas();
    FDrawnRect = QRect();
    for (int y = From; y < FScrollPos + FRows; ++y)
        DrawRow(y, true, Shift);
    CopyToControl(FDrawnRect);
    FBuffer->SetModified(false);
    FDrawFinOK = true;
    ShowCaretAfterDrawing();
    RememberDrawn();
}

void TVaTerminal::DrawTextOutput(int Lines)
{
    // follow is how far the view moves up with the new lines; a held view moves less, or not at
    // all.
    const int follow = FollowNewLines(Lines);
    FindAfterTextOutput(Lines);
    if (Lines == 0 || FPaused) {
        UpdateDisplay();
        return;
    }
    if (FullPaintPending())
        return;
    // With FRows 24, following 22 or more lines repaints everything. So does a last drawing that
    // did not finish, since the image cannot then be shifted.
    if (follow >= FRows - 2 || !FDrawFinOK) {
        InvalidateAll();
        return;
    }
    // What was drawn moves up with the text as far as the view follows it; the rows it
    // uncovers are drawn whole and the rest where it differs from what was drawn there.
    // The whole moved picture goes to the screen: the window system's scroll of it
    // costs the X server more.
    HideCaretForDrawing();
    FDrawFinOK = false;
    if (follow > 0) {
        FDrawBuffer->ShiftRows(-follow * FLineHeight);
        CopyToControl(FDrawBuffer->Image().rect());
        PrepareCanvas();
        // With follow 3, these are rows FScrollPos to FScrollPos + 2, the newest ones, at the
        // bottom.
        for (int y = FScrollPos; y < FScrollPos + follow; ++y)
            DrawRow(y, false, 0);
    }
    // Shift is Lines, not follow: FOldBuffer's lines are offset by every added line, whatever the
    // view did.
    DrawChangedRows(FScrollPos + follow, Lines);
}

void TVaTerminal::ScrollDisplay(int n)
{
    if (n >= FRows - 2 || !FDrawFinOK || FullPaintPending()) {
        InvalidateAll();
        return;
    }
    FDrawFinOK = false;
    auto closing = [this] {
        HideCaretForDrawing();
        // The whole control is copied because every row has moved.
        CopyToControl(Widget()->rect());
        if (FCaretCreated && FCursorType != crsNone)
            UpdateCaretPos();
        ShowCaretAfterDrawing();
        FDrawFinOK = true;
        RememberDrawn();
        FBuffer->SetModified(false);
    };
    try {
        FDrawBuffer->ShiftRows(n * FLineHeight);
        PrepareCanvas();
        if (n > 0)
            for (int y = FScrollPos + FRows - n; y < FScrollPos + FRows; ++y)
                DrawRow(y, false, 0);
        else
            for (int y = FScrollPos; y < FScrollPos - n; ++y)
                DrawRow(y, false, 0);
    } catch (...) {
        closing();
        throw;
    }
    closing();
}

void TVaTerminal::PaintWindow(QPainter& Painter, const QRect& Rect)
{
    const QImage& image = FDrawBuffer->Image();
    // Only the part of Rect that the image covers is copied; the rest of Rect is filled with
    // FColor.
    const QRect shown = Rect & image.rect();
    if (!shown.isEmpty())
        Painter.drawImage(shown, image, shown);
    const QRegion rest = QRegion(Rect) - image.rect();
    for (const QRect& r : rest)
        Painter.fillRect(r, ColorToQColor(FColor));
}
