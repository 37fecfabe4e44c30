/*
 * Builds the terminal pane and wires it to a port and an emulation. The constructor creates the
 * two buffers, the off-screen picture, a hidden vertical scroll bar, the font and the dispatcher,
 * then blanks every screen and history line. A received block goes to the capture file, then to
 * OnDataReceived, then to the emulation; FShownBlock names the block only while the emulation
 * shows it. WriteChar and WriteText queue their bytes behind a paste that is still going out and
 * otherwise hand them to SendToPort. Keys reach the view and selection handling first when
 * ViewKeys is on, then the base control and the emulation.
 */
#include "VaTerminal.h"

#include "VaTerminalEmulation.h"

#include <algorithm>

TVaTerminal::TVaTerminal(TComponent* AOwner) : TCustomControl(AOwner)
{
    FScrollBackRows = 250;
    FDrawFinOK = true;
    FFromScroll = false;

    FDrawBuffer = std::make_unique<TBitmap>();
    FBorderWidth = 0;
    FScrollBack = false;

    FBuffer = std::make_unique<TVaTerminalBuffer>(this, 80, 26);
    FOldBuffer = std::make_unique<TVaTerminalBuffer>(this, 80, 26);

    FScrollBar = new TScrollBar(this);
    FScrollPos = 0;
    SetTabStop(true);
    FLocalEchoColor = clWhite;

    FScrollBar->SetParent(this);
    FScrollBar->SetVisible(false);
    FScrollBar->SetKind(sbVertical);
    FScrollBar->SetAlignRight(true);
    FScrollBar->SetMin(0);
    FScrollBar->SetPosition(0);
    FScrollBar->SetMax(25);
    FScrollBar->SetPageSize(24);
    FScrollBar->SetLargeChange(24);
    FScrollBar->OnScroll = [this](TObject* Sender, TScrollCode Code, int& Pos) { ScrollBarScroll(Sender, Code, Pos); };

    FFont = std::make_unique<TFont>();
    UseDefaultFont();
    FInFontChanged = false;
    FFont->OnChange = [this](TObject* Sender) { FontChanged(Sender); };

    SetRows(25);
    SetColumns(80);
    SetColor(clBlack);

    FDispatcher = std::make_unique<TVaDispatcher>(this);
    // An inactive dispatcher makes WriteChar, WriteBuf and WriteText return false or 0, so at
    // design time nothing is written.
    FDispatcher->SetActive(!HasState(csDesigning));

    // Each of the FRows + FScrollBackRows lines, covering both screen and history, gets its first
    // FColumns cells set to a space in the font colour on the background colour.
    const TVaTerminalChar blank{' ', FFont->Color(), FColor};
    for (int y = 0; y < FRows + FScrollBackRows; ++y) {
        TVaTerminalLine& line = FBuffer->GetLine(y);
        std::fill(line.begin(), line.begin() + FColumns, blank);
    }

    FTextTop = 0;
    FTextLeft = 0;
    FTextWidth = Width();
    FTextHeight = Height();
    FCaretX = 0;
    FCaretY = 0;
    FPainted = true;
    FBlinkTime = 200;
    FEmulation = nullptr;
    FFileCapt.OnFailure = [this](int Error) { CaptureFailed("write", Error); };
    OnCanResize = [this](TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize) {
        TerminalCanResize(Sender, NewWidth, NewHeight, Resize);
    };
}

TVaTerminal::~TVaTerminal()
{
    // Restores the saved blink time only while this terminal holds focus.
    if (Focused())
        RestoreBlinkTime();
    FEmulation = nullptr;
    FBuffer.reset();
    FOldBuffer.reset();
    FFont.reset();
    // Takes the link off the port's client list: no block reaches the terminal from here on.
    FDispatcher.reset();
    FDrawBuffer.reset();
    // The scroll bar goes while the terminal is still whole.
    DestroyComponents();
}

void TVaTerminal::SetComm(TVaComm* Value)
{
    // Unlinks from whatever port the dispatcher is on now, not from FComm, so a stale FComm cannot
    // leave an old link behind. A null Value only unlinks.
    if (TVaCustomComm* linked = FDispatcher->Comm())
        linked->RemoveClient(FDispatcher.get());
    FComm = Value;
    if (Value)
        Value->InsertClient(FDispatcher.get());
}

void TVaTerminal::SetEmulation(IVaTerminalEmulation* Value)
{
    FEmulation = Value;
    if (Value)
        Value->SetTerminal(this);
}

void TVaTerminal::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    // Only removals matter: a freed port is unlinked, and a freed emulation is forgotten without
    // calling into it.
    if (Operation != opRemove || !AComponent)
        return;
    if (AComponent == static_cast<TComponent*>(FComm))
        SetComm(nullptr);
    if (AComponent == static_cast<TComponent*>(FEmulation))
        FEmulation = nullptr;
}

void TVaTerminal::HandleEvents(int) {}

void TVaTerminal::HandleData(PVaData Data, int Count)
{
    if (FCapture)
        CaptureData(Data, Count);
    if (OnDataReceived)
        OnDataReceived(this, Data, Count);
    if (!FEmulation)
        return;
    // A negative Count yields an empty view. The view is cleared on both paths, so it never points
    // into a block after DataArrived returns or throws.
    FShownBlock = std::string_view(Data, static_cast<std::size_t>(std::max(Count, 0)));
    try {
        FEmulation->DataArrived(Data, Count);
    } catch (...) {
        FShownBlock = {};
        throw;
    }
    FShownBlock = {};
}

bool TVaTerminal::WriteChar(char Ch)
{
    if (!FDispatcher->Active() || HasState(csDesigning))
        return false;
    // While a paste still waits, a typed character is appended behind it and counts as written.
    if (QueueBehindPaste(std::string_view(&Ch, 1)))
        return true;
    return SendToPort(&Ch, 1) == 1;
}

int TVaTerminal::WriteBuf(const void* Buf, int Count)
{
    if (!FDispatcher->Active() || HasState(csDesigning))
        return 0;
    return SendToPort(Buf, Count);
}

bool TVaTerminal::WriteText(const std::string& s)
{
    if (!FDispatcher->Active() || HasState(csDesigning))
        return false;
    if (QueueBehindPaste(s))
        return true;
    const int count = static_cast<int>(s.size());
    // True only when the port took every byte: for example, 4 of 6 bytes gives false.
    return SendToPort(s.data(), count) == count;
}

int TVaTerminal::SendToPort(const void* Buf, int Count)
{
    // The port's WriteChar and WriteText are its WriteBuf compared with the count:
    // going through WriteBuf here tells how much a short write took.
    const int written = FDispatcher->WriteBuf(Buf, Count);
    // OnDataSent hears only what was taken. If 3 of 5 bytes went out, it gets those 3; if none
    // went out, it is not told.
    if (written > 0 && OnDataSent)
        OnDataSent(std::string_view(static_cast<const char*>(Buf), static_cast<std::size_t>(written)));
    return written;
}

bool TVaTerminal::QueueBehindPaste(std::string_view Bytes)
{
    // What is typed while a long paste still goes out follows it, as it was typed.
    if (FPasteRest.empty())
        return false;
    FPasteRest += Bytes;
    return true;
}

void TVaTerminal::KeyDown(std::uint16_t& Key, TShiftState Shift)
{
    // The view's keys are the view's alone.
    if (FViewKeys && (ViewKey(Key, Shift) || SelectionKey(Key, Shift))) {
        // Zeroing Key keeps the base handler and the emulation from acting on it.
        Key = 0;
        return;
    }
    TCustomControl::KeyDown(Key, Shift);
    // The base handler or an OnKeyDown may have zeroed Key. In that case the emulation does not
    // see it.
    if (Key != 0 && FEmulation)
        FEmulation->KeyDown(Key, Shift);
}

void TVaTerminal::KeyPress(char16_t& Key)
{
    TCustomControl::KeyPress(Key);
    if (!FEmulation || Key == 0)
        return;
    // Brings the newest lines back before the echo, so the echoed character lands in view.
    ShowNewestForTyping();
    if (FLocalEcho)
        AddControlText(std::u16string_view(&Key, 1), FLocalEchoColor, FColor);
    FEmulation->KeyPress(Key);
}

void TVaTerminal::KeyUp(std::uint16_t& Key, TShiftState Shift)
{
    TCustomControl::KeyUp(Key, Shift);
    if (FEmulation && Key != 0)
        FEmulation->KeyUp(Key, Shift);
}
