/*
 * Chooses and measures a fixed-pitch font, and sizes the control from one cell's width and height.
 * It also recolours cells, keeps the scroll bar and the view in step, and changes the buffer's
 * shape. FScrollPos is how many lines the view sits back from the newest. ScrollBarScroll derives
 * it from the bar's position and either shifts the drawn picture or asks for a full repaint. The
 * setters for columns, rows and scrollback resize the buffer first, then fix the caret, the
 * selection, the bar and the control's size.
 */
#include "VaTerminal.h"

#include "platform/core/Exceptions.h"
#include "platform/gui/Application.h"
#include "platform/gui/FontMetrics.h"

#include <cstdlib>

namespace {

const char* const NoFixedFont = "Can't find a fixed font";

} // namespace

// FOldFontColor is set here so that the recolouring in FontChanged starts from this white.
void TVaTerminal::UseDefaultFont()
{
    FFont->SetName("Terminal");
    FFont->SetSize(10);
    FFont->SetStyle({});
    FFont->SetPitch(fpFixed);
    FFont->SetColor(clWhite);
    FFont->SetCharset(ANSI_CHARSET);
    FOldFontColor = FFont->Color();
    UpdateFontMetrics();
}

// The font is measured in ANSI with a plain style, and the caller's style is put back afterwards.
// In Win32 the TMPF_FIXED_PITCH bit is set for a variable-pitch font, so this branch looks for a
// replacement. The cell is tmMaxCharWidth wide and tmHeight plus external leading high.
void TVaTerminal::UpdateFontMetrics()
{
    const TFontStyles style = FFont->Style();
    FFont->SetCharset(ANSI_CHARSET);
    FFont->SetStyle({});
    TTextMetric metrics = GetTextMetrics(*FFont);
    FFont->SetStyle(style);
    if (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) {
        if (FindFixedFont(*FFont)) {
            // The cell is the replacement's, which the text is drawn in: the control,
            // the picture, the rows and the caret are all sized by this one measure.
            metrics = GetTextMetrics(*FFont);
        } else {
            // At run time a missing fixed font is an error; at design time a message is shown and
            // the current font is kept.
            if (!HasState(csDesigning))
                throw Exception(NoFixedFont);
            if (Application)
                Application->MessageBox(NoFixedFont, "Error", MB_OK | MB_ICONSTOP);
        }
    }
    FCharWidth = metrics.tmMaxCharWidth;
    FLineHeight = metrics.tmHeight + metrics.tmExternalLeading;
}

// Tries the screen's fonts in order and keeps the first that measures fixed pitch. If none does,
// the name is restored, but charset, style and pitch stay as they were last set.
bool TVaTerminal::FindFixedFont(TFont& Font)
{
    const std::string name = Font.Name();
    for (const std::string& face : Screen.Fonts()) {
        Font.SetName(face);
        Font.SetCharset(ANSI_CHARSET);
        Font.SetStyle({});
        Font.SetPitch(fpFixed);
        if (!(GetTextMetrics(Font).tmPitchAndFamily & TMPF_FIXED_PITCH))
            return true;
    }
    Font.SetName(name);
    return false;
}

void TVaTerminal::FontChanged(TObject* Sender)
{
    // The flag stops a nested call made while this one changes FFont, and changes from other
    // senders are ignored.
    if (FInFontChanged || Sender != FFont.get())
        return;
    FInFontChanged = true;
    auto closing = [this] {
        FInFontChanged = false;
        UpdateWidth();
        UpdateHeight();
        // A new cell size leaves nothing of a scrolled picture standing.
        FFromScroll = false;
        Paint();
    };
    try {
        // Only screen rows whose colour equals the old font colour take the new one, so text
        // written in other colours keeps them.
        if (FFont->Color() != FOldFontColor) {
            for (int y = 0; y < FRows; ++y)
                for (TVaTerminalChar& cell : FBuffer->GetLine(y))
                    if (cell.FCol == FOldFontColor)
                        cell.FCol = FFont->Color();
            FOldFontColor = FFont->Color();
        }
        FFont->SetPitch(fpFixed);
        try {
            UpdateFontMetrics();
        } catch (const Exception&) {
            UseDefaultFont();
            InvalidateAll();
        }
    } catch (...) {
        closing();
        throw;
    }
    closing();
}

void TVaTerminal::FillBackColor(TColor Value)
{
    // Both fills cover the screen rows and every scrollback row, up to FColumns cells each.
    for (int y = 0; y < FRows + FScrollBackRows; ++y) {
        TVaTerminalLine& line = FBuffer->GetLine(y);
        for (int x = 0; x < FColumns; ++x)
            line[static_cast<std::size_t>(x)].BCol = Value;
    }
}

void TVaTerminal::FillForeColor(TColor Value)
{
    for (int y = 0; y < FRows + FScrollBackRows; ++y) {
        TVaTerminalLine& line = FBuffer->GetLine(y);
        for (int x = 0; x < FColumns; ++x)
            line[static_cast<std::size_t>(x)].FCol = Value;
    }
}

int TVaTerminal::CalcControlHeight()
{
    // Also caches FTextHeight, which the selection code uses to tell the pointer is below the
    // text. For example, 25 rows of 16 pixels give 400 plus two borders.
    FTextHeight = FLineHeight * FRows;
    return FTextHeight + 2 * FBorderWidth;
}

int TVaTerminal::CalcControlWidth()
{
    FTextWidth = FColumns * FCharWidth;
    // With the scroll bar shown, one border is replaced by the bar's width plus 2.
    if (FScrollBack)
        return FTextWidth + FBorderWidth + FScrollBar->BarWidth() + 2;
    return FTextWidth + 2 * FBorderWidth;
}

void TVaTerminal::UpdateHeight()
{
    SetHeight(CalcControlHeight());
}

void TVaTerminal::UpdateWidth()
{
    SetWidth(CalcControlWidth());
}

void TVaTerminal::TerminalCanResize(TObject*, int& NewWidth, int& NewHeight, bool& Resize)
{
    const int width = CalcControlWidth();
    const int height = CalcControlHeight();
    // Each side must either be its computed size or stay as it is, so a drag to any other size is
    // refused.
    Resize = (NewWidth == width && NewHeight == height) || (NewWidth == width && NewHeight == Height()) ||
             (NewWidth == Width() && NewHeight == height);
}

// Bar positions count from the oldest line, and top is the position showing the newest. For
// example, with 25 rows and 1000 scrollback rows, Max is 1024 and PageSize 25, so top is 1000; a
// ScrollPos of 990 gives FScrollPos 10.
void TVaTerminal::ScrollBarScroll(TObject*, TScrollCode, int& ScrollPos)
{
    // A full repaint on its way means the picture does not show the text yet: it
    // cannot be shifted.
    const bool slowOnly = FFromScroll || !FPainted || FullPaintPending();
    const int top = FScrollBar->Max() + 1 - FScrollBar->PageSize();
    if (ScrollPos > top)
        ScrollPos = top;
    if (ScrollPos == FScrollBar->Position())
        return;
    const int delta = (top - ScrollPos) - FScrollPos;
    // Only a move of fewer than FRows-2 lines shifts the drawn picture; a larger one repaints
    // everything.
    const bool fast = std::abs(delta) < FRows - 2 && FDrawFinOK && !slowOnly;
    // Changes not drawn yet belong where the view is now, before it moves.
    if (fast)
        UpdateDisplay();
    FScrollPos = top - ScrollPos;
    if (FScrollPos < 0) {
        ScrollPos += FScrollPos;
        FScrollPos = 0;
        MessageBeep(MB_OK);
    }
    if (FScrollPos > FScrollBackRows) {
        ScrollPos += FScrollPos - FScrollBackRows;
        FScrollPos = FScrollBackRows;
        MessageBeep(MB_OK);
    }
    // A slow move marks the picture as unpainted, so later scrolls take the slow path until a
    // paint has run.
    if (fast && FDrawFinOK) {
        FFromScroll = true;
        ScrollDisplay(delta);
    } else {
        FFromScroll = false;
        FPainted = false;
    }
    Invalidate();
    ViewMoved();
}

void TVaTerminal::SetColumns(int Value)
{
    // Widths below 3 columns are raised to 3; the buffer is resized before the caret is clamped to
    // it.
    if (Value < 3)
        Value = 3;
    if (Value == FColumns)
        return;
    FColumns = Value;
    FBuffer->AdjustWidth(Value);
    ClampCaret();
    UpdateWidth();
    InvalidateAll();
}

void TVaTerminal::SetRows(int Value)
{
    if (Value < 3)
        Value = 3;
    if (Value == FRows)
        return;
    // A view scrolled back is reset below and then put back at the same distance by KeepHeldView.
    const int held = ViewHeld() ? FScrollPos : 0;
    FBuffer->AdjustHeight(Value + FScrollBackRows);
    // A shorter buffer drops its oldest lines; a longer one later refills them blank.
    DropSelectionOutOfHistory();
    auto closing = [this, Value, held] {
        FRows = Value;
        ClampCaret();
        UpdateHeight();
        KeepHeldView(held);
        InvalidateAll();
    };
    try {
        // The page never exceeds the range at any step: the bar would refuse it.
        if (Value < FRows) {
            FScrollBar->SetLargeChange(Value);
            FScrollBar->SetPageSize(Value);
            if (FScrollBackRows > 0)
                FScrollBar->SetMax(Value + FScrollBackRows - 1);
        } else {
            if (FScrollBackRows > 0)
                FScrollBar->SetMax(Value + FScrollBackRows - 1);
            FScrollBar->SetLargeChange(Value);
            FScrollBar->SetPageSize(Value);
        }
        // Position FScrollBackRows is the bar's top, which shows the newest lines: Max+1-PageSize
        // = FRows+FScrollBackRows-FRows.
        FScrollPos = 0;
        if (FScrollBackRows > 0)
            FScrollBar->SetPosition(FScrollBackRows);
    } catch (...) {
        closing();
        throw;
    }
    closing();
}

void TVaTerminal::SetScrollBackRows(int Value)
{
    if (Value == FScrollBackRows)
        return;
    // Zero or a negative count becomes one scrollback row.
    if (Value < 1)
        Value = 1;
    const int held = ViewHeld() ? FScrollPos : 0;
    FBuffer->AdjustHeight(FRows + Value);
    DropSelectionOutOfHistory();
    // The bar spans screen and history and is set to the newest lines; the held distance is
    // restored afterwards.
    FScrollBar->SetMax(FRows + Value - 1);
    FScrollBar->SetPosition(Value);
    FScrollBar->SetLargeChange(FRows);
    FScrollBar->SetPageSize(FRows);
    FScrollPos = 0;
    FScrollBackRows = Value;
    KeepHeldView(held);
    InvalidateAll();
}

void TVaTerminal::SetScrollBack(bool Value)
{
    if (Value == FScrollBack)
        return;
    FScrollBack = Value;
    // Turning scrollback on ensures at least one history row.
    if (Value && FScrollBackRows < 1)
        SetScrollBackRows(1);
    UpdateWidth();
    if (!HasState(csDesigning))
        FScrollBar->SetVisible(Value);
    InvalidateAll();
}

void TVaTerminal::SetColor(TColor Value)
{
    FColor = Value;
    // Only the background of stored cells changes; the text keeps its colours.
    FillBackColor(Value);
    InvalidateAll();
}

void TVaTerminal::SetFont(const TFont& Value)
{
    // The previous font is kept so that a font with no fixed replacement reverts to it instead of
    // failing.
    auto previous = std::make_unique<TFont>();
    previous->Assign(FFont.get());
    FFont->Assign(&Value);
    FFont->SetPitch(fpFixed);
    try {
        UpdateFontMetrics();
    } catch (const Exception&) {
        FFont->Assign(previous.get());
    }
    previous.reset();
    // Every stored cell's foreground becomes the given font's colour, wiping any per-cell text
    // colours.
    FillForeColor(Value.Color());
    InvalidateAll();
}
