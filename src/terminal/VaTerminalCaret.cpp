/*
 * Drives the caret of the focused terminal. Gaining focus creates the caret in the shape
 * FCursorType selects, places it on cell FCaretX, FCaretY and swaps in the terminal's blink time;
 * losing focus restores the saved blink time and destroys the caret. FCaretCreated and FCaretShown
 * record the caret's state, so the drawing code can hide it before drawing and show it afterwards.
 */
#include "VaTerminal.h"

void TVaTerminal::CreateCaret()
{
    switch (FCursorType) {
    case crsBlock:
        FCaretCreated = Caret().Create(FCharWidth, FLineHeight);
        FCaretHeight = FLineHeight;
        break;
    case crsUnderline:
        FCaretCreated = Caret().Create(FCharWidth, 2);
        FCaretHeight = 2;
        break;
    // crsNone creates nothing and leaves FCaretCreated as it was.
    case crsNone:
        break;
    }
}

void TVaTerminal::UpdateCaretPos()
{
    // The caret's top is the bottom edge of row FCaretY less the caret's height. With FRows 24,
    // FScrollPos 0, FCaretY 0, FLineHeight 16, FTextTop 0 and an underline caret, y = 24 * 16 - 2
    // = 382. Each row scrolled back moves the caret one row lower.
    Caret().SetPos(FCaretX * FCharWidth + FTextLeft, (FScrollPos + FRows - FCaretY) * FLineHeight + FTextTop - FCaretHeight);
}

void TVaTerminal::ApplyBlinkTime()
{
    // The system's blink time is saved so that RestoreBlinkTime can give it back when focus is
    // lost.
    FSavedBlinkTime = GetCaretBlinkTime();
    SetCaretBlinkTime(FBlinkTime);
}

void TVaTerminal::RestoreBlinkTime()
{
    SetCaretBlinkTime(FSavedBlinkTime);
}

void TVaTerminal::HideCaretForDrawing()
{
    if (FCaretCreated && FCaretShown) {
        Caret().Hide();
        FCaretShown = false;
    }
}

void TVaTerminal::ShowCaretAfterDrawing()
{
    if (FCaretCreated && FCursorType != crsNone) {
        Caret().Show();
        FCaretShown = true;
    }
}

void TVaTerminal::WMSetFocus()
{
    TCustomControl::WMSetFocus();
    CreateCaret();
    UpdateCaretPos();
    ApplyBlinkTime();
    if (FCaretCreated) {
        Caret().Show();
        FCaretShown = true;
    }
}

void TVaTerminal::DestroyCaret()
{
    if (FCaretShown) {
        Caret().Hide();
        FCaretShown = false;
    }
    if (FCaretCreated) {
        Caret().Destroy();
        FCaretCreated = false;
    }
}

void TVaTerminal::WMKillFocus()
{
    TCustomControl::WMKillFocus();
    RestoreBlinkTime();
    DestroyCaret();
}

void TVaTerminal::SetCursorType(TVaTerminalCursorType Value)
{
    DestroyCaret();
    FCursorType = Value;
    if (Focused()) {
        CreateCaret();
        UpdateCaretPos();
    }
}

void TVaTerminal::SetBlinkTime(int Value)
{
    FBlinkTime = Value;
    // While the terminal is unfocused, the value waits for ApplyBlinkTime at the next focus gain.
    if (Focused())
        SetCaretBlinkTime(Value);
}

void TVaTerminal::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (!Focused())
        SetFocus();
    if (FViewKeys)
        SelectionMouseDown(Button, Shift, X, Y);
}

unsigned TVaTerminal::WMGetDlgCode()
{
    unsigned code = TCustomControl::WMGetDlgCode();
    // This makes dialog navigation leave the arrows, Tab and the other keys to the terminal.
    if (FWantAllKeys)
        code |= DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
    return code;
}
