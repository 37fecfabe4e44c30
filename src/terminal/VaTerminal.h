#pragma once

#include "CaptureWriter.h"
#include "TerminalFind.h"
#include "VaTerminalBuffer.h"
#include "comm/VaComm.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/CustomControl.h"
#include "platform/gui/ScrollBar.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <compare>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class IVaTerminalEmulation;

enum TVaTerminalCursorType { crsBlock, crsUnderline, crsNone };

using TDataReceivedEvent = std::function<void(TObject* Sender, PVaData Data, int Count)>;

// A terminal pane: a screen of Columns x Rows cells in a fixed-pitch font with a
// scroll-back history, fed by a serial port through an emulation, drawn into an
// off-screen picture of which only the changed cells are redrawn. Typed keys go to
// the emulation, which sends them to the port. Main thread only.
class TVaTerminal : public TCustomControl, public IVaCommUser {
public:
    explicit TVaTerminal(TComponent* AOwner);
    ~TVaTerminal() override;

    // Text engine.
    void AddText(std::string_view Text);
    void AddControlText(std::u16string_view Text, TColor Color, TColor Bkg);
    // AddControlText of Bytes widened through the code page, without the round trip:
    // the cells keep the bytes as they are.
    void AddControlBytes(std::string_view Bytes, TColor Color, TColor Bkg);
    void GotoXY(int X, int Y);
    void InsertAndScrollF(int nrLines);
    int Scroll(int nrLines);
    void Clear();
    void ClearAll();
    void ClearScreenBuffer();
    void ClearAllBuffer();

    // Drawing.
    void UpdateDisplay();
    void Paint() override;

    // Writes to the linked port; False or 0 without one, or at design time.
    bool WriteChar(char Ch);
    int WriteBuf(const void* Buf, int Count);
    bool WriteText(const std::string& s);

    // The port link.
    void HandleEvents(int EventMask) override;
    void HandleData(PVaData Data, int Count) override;

    // Properties.
    int Columns() const noexcept { return FColumns; }
    void SetColumns(int Value);
    int Rows() const noexcept { return FRows; }
    void SetRows(int Value);
    bool ScrollBack() const noexcept { return FScrollBack; }
    void SetScrollBack(bool Value);
    int ScrollBackRows() const noexcept { return FScrollBackRows; }
    void SetScrollBackRows(int Value);
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor Value);
    TFont& Font() noexcept { return *FFont; }
    const TFont& Font() const noexcept { return *FFont; }
    void SetFont(const TFont& Value);
    TVaComm* Comm() const noexcept { return FComm; }
    void SetComm(TVaComm* Value);
    IVaTerminalEmulation* Emulation() const noexcept { return FEmulation; }
    void SetEmulation(IVaTerminalEmulation* Value);
    TVaTerminalCursorType CursorType() const noexcept { return FCursorType; }
    void SetCursorType(TVaTerminalCursorType Value);
    int BlinkTime() const noexcept { return FBlinkTime; }
    void SetBlinkTime(int Value);
    bool WantAllKeys() const noexcept { return FWantAllKeys; }
    void SetWantAllKeys(bool Value) noexcept { FWantAllKeys = Value; }
    bool LocalEcho() const noexcept { return FLocalEcho; }
    void SetLocalEcho(bool Value) noexcept { FLocalEcho = Value; }
    TColor LocalEchoColor() const noexcept { return FLocalEchoColor; }
    void SetLocalEchoColor(TColor Value) noexcept { FLocalEchoColor = Value; }
    int CaretX() const noexcept { return FCaretX; }
    void SetCaretX(int Value) { GotoXY(Value, FCaretY); }
    int CaretY() const noexcept { return FCaretY; }
    void SetCaretY(int Value) { GotoXY(FCaretX, Value); }

    // Capture of the received bytes to a file (VaTerminalCapture.cpp).
    bool Capture() const noexcept { return FCapture; }
    void SetCapture(bool Value);
    const std::string& CaptureFile() const noexcept { return FCaptureFile; }
    void SetCaptureFile(const std::string& Value);
    bool CaptureAppend() const noexcept { return FCaptureAppend; }
    void SetCaptureAppend(bool Value) noexcept { FCaptureAppend = Value; }
    // Bytes written to the capture file since it was opened, while blocks are written
    // to it; -1 otherwise.
    std::int64_t CapturedBytes() const noexcept;
    // Received bytes still waiting for the reader of a capture pipe to make room.
    std::size_t CaptureWaiting() const noexcept { return FFileCapt.Waiting(); }

    TDataReceivedEvent OnDataReceived;

    // Where received bytes land, so that they can be marked afterwards (NMEA faults).
    // Told while the emulation shows a received block, for each run of the block's
    // bytes put into cells: the run's index in the block, its length, and the logical
    // line and the column of its first cell. What the text engine acts on (BS, TAB,
    // CR, LF) is not told, nor text that is not the block's.
    std::function<void(int Index, int Count, int Column, int Line)> OnReceivedPlaced;

    // What the port took from WriteChar, WriteBuf and WriteText, told as it takes it:
    // a long paste's later pieces, and keys queued behind it, when they go out.
    std::function<void(std::string_view Bytes)> OnDataSent;

    // The view into the history, beyond the scroll bar (VaTerminalScrollBack.cpp).
    // The features that change how the view behaves are off until switched on.
    //
    // Lines between the newest line and the view's bottom row: 0 shows the newest
    // lines, ScrollBackRows the oldest.
    int ViewOffset() const noexcept { return FScrollPos; }
    // Moves the view so that its bottom row shows logical line Offset, kept within
    // 0 .. ScrollBackRows, as the scroll bar would.
    void SetViewOffset(int Offset);
    // While the view is scrolled back, arriving lines leave it on the lines it shows
    // (instead of keeping its distance from the newest line), and typing a character
    // brings the newest lines back. Writing Rows or ScrollBackRows keeps it there too.
    bool AnchorView() const noexcept { return FAnchorView; }
    void SetAnchorView(bool Value);
    // The view stays on the lines it shows and draws nothing that arrives; data still
    // reach the buffer, the capture file and OnDataReceived. Writing False shows the
    // newest lines.
    bool Paused() const noexcept { return FPaused; }
    void SetPaused(bool Value);
    // Whether the view stays on its lines while data arrive: paused, or scrolled back
    // with AnchorView.
    bool ViewHeld() const noexcept { return FPaused || (FAnchorView && FScrollPos > 0); }
    // The lines that have arrived below a held view since it was last at the newest
    // lines; 0 while it is not held.
    int LinesBelow() const noexcept { return ViewHeld() ? FLinesBelow : 0; }
    // The wheel (three lines a notch), Shift+PgUp, Shift+PgDn, Shift+Home and
    // Shift+End move the view and the Pause key pauses and resumes. Their presses then
    // reach neither OnKeyDown, OnKeyPress nor the emulation.
    bool ViewKeys() const noexcept { return FViewKeys; }
    void SetViewKeys(bool Value) noexcept { FViewKeys = Value; }
    // Told after ViewOffset, Paused or LinesBelow changed; a stream of arriving lines
    // tells it once per received block.
    TNotifyEvent OnViewChange;

    // Selection, copy and paste (VaTerminalSelection.cpp). With ViewKeys on, the left
    // button selects (a drag; a double click a word, a triple click a line; held past
    // the pane's top or bottom edge it scrolls the view), the middle button pastes the
    // X primary selection, Ctrl+Shift+C and Ctrl+Insert copy, Ctrl+Shift+V and
    // Shift+Insert paste. A selection keeps to its text while lines arrive; it is
    // dropped when its first line leaves the history or text is written into it.
    bool HasSelection() const noexcept;
    // The selected cells as drawn (each byte as the renderer shows it), a line per row
    // joined by "\n", trailing blanks dropped.
    QString SelectedText() const;
    // Selects from the oldest line that holds text to the newest (and offers it as
    // the X primary selection); nothing when all lines are blank.
    void SelectAll();
    void ClearSelection();
    // Puts the selected text on the clipboard; false without a selection.
    bool CopySelection();
    // Sends the clipboard's text as PasteText does; Selection takes the X primary
    // selection where the system has one, the clipboard elsewhere.
    void Paste(QClipboard::Mode Mode = QClipboard::Clipboard);
    // Sends Text as if typed: through the local echo, each character as its
    // Windows-1252 byte ('?' for what the code page lacks), each line end (CR LF, LF
    // or CR) as CR LF. More than one line asks the user first. What the port's write
    // queue has no room for follows as it makes room. Returns the bytes written at
    // once: 0 when cancelled, or without an emulation or a port.
    int PasteText(const QString& Text);

    // --- Find (VaTerminalFind.cpp) ---
    // Searches the history and the screen for Text (as shown, through the code page)
    // and makes the newest match current, moving the view to it; every match is drawn
    // black on yellow, the current one black on orange, until EndFind. Matches that new
    // lines push up stay marked; lines that change are searched again. Returns the
    // number of matches.
    int Find(std::u16string_view Text, bool MatchCase);
    // Searches again and makes the next older (Older) or newer match current, moving
    // the view to it; true when it went round past the oldest or the newest.
    bool FindNext(bool Older);
    void EndFind();
    bool Finding() const noexcept { return FFind != nullptr; }
    int FindCount() const noexcept { return FFind ? FFind->Count() : 0; }
    // The current match, newest being 0; -1 without one.
    int FindCurrent() const noexcept { return FFind ? FFind->Current() : -1; }
    // Told after FindCount or FindCurrent changed while new text arrived.
    TNotifyEvent OnFindChange;

    // The control-pixel rectangle of the cell at Column of logical line Line; outside
    // the text area for a line the view does not show.
    QRect CellRect(int Column, int Line) const;
    // Draws the whole view anew at the next frame.
    void InvalidateView() { InvalidateAll(); }

    // What the drawing works with, for tests and diagnostics.
    TVaTerminalBuffer& Buffer() noexcept { return *FBuffer; }
    TVaTerminalBuffer& OldBuffer() noexcept { return *FOldBuffer; }
    TBitmap& DrawBuffer() noexcept { return *FDrawBuffer; }
    TScrollBar& ScrollBar() noexcept { return *FScrollBar; }
    int CharWidth() const noexcept { return FCharWidth; }
    int LineHeight() const noexcept { return FLineHeight; }
    int TextWidth() const noexcept { return FTextWidth; }
    int TextHeight() const noexcept { return FTextHeight; }
    int ScrollPos() const noexcept { return FScrollPos; }
    bool DrawFinOK() const noexcept { return FDrawFinOK; }
    bool FromScroll() const noexcept { return FFromScroll; }
    bool Painted() const noexcept { return FPainted; }
    bool CaretCreated() const noexcept { return FCaretCreated; }
    bool CaretShown() const noexcept { return FCaretShown; }
    int CaretHeight() const noexcept { return FCaretHeight; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char16_t& Key) override;
    void KeyUp(std::uint16_t& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, int X, int Y) override;
    QPoint ContextPopupPoint() const override;
    void WMSetFocus() override;
    void WMKillFocus() override;
    unsigned WMGetDlgCode() override;
    void PaintWindow(QPainter& Painter, const QRect& Rect) override;
    // The selection's mouse (VaTerminalSelection.cpp).
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    // Writes a block to the capture file; what goes wrong is reported the first time only.
    void CaptureData(PVaData Data, int Count);
    void CaptureFailed(const char* Action, int Error);
    // Closes the capture file; the bytes its reader left behind are reported later.
    void CloseCapture();
    void ReportCaptureFaultLater(const std::exception_ptr& Fault);
    void ReportCaptureFault(const std::exception_ptr& Fault);

    // Text engine.
    void NewLine();
    template <typename Unit, typename ToByte>
    void WriteControlText(std::basic_string_view<Unit> Text, TColor Color, TColor Bkg, ToByte Narrow);
    // The live cell at the caret; raises the buffer's range errors.
    TVaTerminalChar& CaretCell();
    void BeginTextOutput();
    void EndTextOutput();
    void ClampCaret();
    // Tells OnReceivedPlaced of a run of Count bytes from At, put at the caret.
    void TellPlaced(const char* At, std::size_t Count);

    // Drawing.
    void PrepareCanvas();
    // Draws logical line Y; with Compare, only the cells that differ from line
    // Y - Shift of FOldBuffer (cells FOldBuffer lacks count as changed).
    void DrawRow(int Y, bool Compare, int Shift);
    void OutputRun();
    void ScrollDisplay(int n);
    // Brings the picture up to the buffer after a text output that added Lines new
    // lines: one shift and the changed cells, or one full repaint; nothing while paused.
    void DrawTextOutput(int Lines);
    // Draws the changed cells of the rows in view from logical line From up, each
    // compared with line Y - Shift of what was drawn.
    void DrawChangedRows(int From, int Shift);
    void CopyToControl(const QRect& Rect);
    QRect RowRect(int Y) const;
    // Records what was drawn: the screen lines, and the history lines in view.
    void RememberDrawn();
    // Asks for a full repaint that must draw: after a fast scroll, the paint that
    // follows skips its pass, but only for the scroll's own request.
    void InvalidateAll();
    bool FullPaintPending() const noexcept { return PaintPending() && !FFromScroll; }

    // Caret.
    void CreateCaret();
    void DestroyCaret();
    void UpdateCaretPos();
    void ApplyBlinkTime();
    void RestoreBlinkTime();
    void HideCaretForDrawing();
    void ShowCaretAfterDrawing();

    // Font, size and view.
    void UpdateFontMetrics();
    // The font a new terminal starts with, and falls back to when a font cannot be used.
    void UseDefaultFont();
    bool FindFixedFont(TFont& Font);
    void FontChanged(TObject* Sender);
    void FillBackColor(TColor Value);
    void FillForeColor(TColor Value);
    int CalcControlHeight();
    int CalcControlWidth();
    void UpdateHeight();
    void UpdateWidth();
    void TerminalCanResize(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize);
    void ScrollBarScroll(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos);

    // Scroll-back beyond the scroll bar.
    // Lines new lines arrived: a held view stays on its lines while the history keeps
    // them. Returns by how many lines the view moves up with the text.
    int FollowNewLines(int Lines);
    // A held view keeps its place across a change of Rows or ScrollBackRows.
    void KeepHeldView(int Offset);
    void SetScrollBarToView();
    // The view reached the newest lines, or moved: counts and tells.
    void ViewMoved();
    void ViewChanged();
    // Acts on a key of the view; false for any other key.
    bool ViewKey(std::uint16_t Key, TShiftState Shift);
    // A character typed while scrolled back brings the newest lines.
    void ShowNewestForTyping();

    // Selection (VaTerminalSelection.cpp). A place in the text: a line as numbered by
    // the buffer's LinesAdded() - Y, which new lines do not change, and a column.
    struct TTextPoint {
        std::int64_t Line = 0;
        int Column = 0;
        friend auto operator<=>(const TTextPoint&, const TTextPoint&) = default;
    };
    enum class TSelectUnit { Cells, Words, Lines };
    // A selected cell of logical line Y is drawn in its own colours swapped, whatever
    // find made of them.
    void ApplySelectionColours(int Y, int Column, const TVaTerminalChar& Cell, TColor& Fg, TColor& Bg) const
    {
        if (FSelStart != FSelEnd && IsSelected(Y, Column)) {
            Fg = Cell.BCol;
            Bg = Cell.FCol;
        }
    }
    bool IsSelected(int Y, int Column) const;
    bool SelectionKey(std::uint16_t Key, TShiftState Shift);
    void SelectionMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    // Text output is about to write from the caret's line on: a selection there goes.
    void DropSelectionBeforeOutput();
    // A selection whose first line has left the history goes.
    void DropSelectionOutOfHistory();
    void SetSelection(TTextPoint Start, TTextPoint End);
    // The line number of logical line Y, and back.
    std::int64_t LineNumber(int Y) const noexcept;
    int LogicalLine(std::int64_t Line) const noexcept;
    // The line under control pixel row Y (the edge rows beyond the text area).
    std::int64_t LineAt(int Y) const;
    // The stretch of Unit around control pixel (X, Y): for cells, the boundary between
    // two cells nearest to X (both ends the same).
    std::pair<TTextPoint, TTextPoint> UnitAt(int X, int Y, TSelectUnit Unit) const;
    std::pair<int, int> WordAt(std::int64_t Line, int Column) const;
    void ExtendSelection(int X, int Y);
    void AutoScrollSelection();
    // Writes as much of the paste still waiting as the write queue has room for, and
    // looks again soon while some waits; a closed port drops it. Returns the bytes written.
    int FeedPaste();
    // Appends Bytes to a paste that is still going out; false when none is.
    bool QueueBehindPaste(std::string_view Bytes);
    // Hands Count bytes to the port and tells OnDataSent what it took; returns that count.
    int SendToPort(const void* Buf, int Count);
    // The selection as the X primary selection, where the system has one.
    void OfferPrimarySelection() const;

    // Find: the colours cell X of logical line Y is drawn in; the matches brought up to
    // date after a text output that added Lines lines.
    void ApplyFindColours(int Y, int X, TColor& Fg, TColor& Bg) const;
    void FindAfterTextOutput(int Lines);
    void ShowCurrentMatch();

    int FBorderWidth = 0;
    bool FPainted = false;
    int FBlinkTime = 0;
    int FSavedBlinkTime = 0;
    bool FFromScroll = false;
    bool FDrawFinOK = false;
    std::unique_ptr<TVaTerminalBuffer> FBuffer;
    int FCaretHeight = 0;
    std::unique_ptr<TBitmap> FDrawBuffer;
    std::unique_ptr<TVaTerminalBuffer> FOldBuffer;
    int FColumns = 0;
    std::unique_ptr<TVaDispatcher> FDispatcher;
    int FRows = 0;
    bool FCaretShown = false;
    bool FCaretCreated = false;
    TVaComm* FComm = nullptr;
    TVaTerminalCursorType FCursorType = crsBlock;
    bool FLocalEcho = false;
    std::unique_ptr<TFont> FFont;
    int FCharWidth = 0;
    int FLineHeight = 0;
    bool FScrollBack = false;
    int FScrollBackRows = 0;
    TScrollBar* FScrollBar = nullptr;
    int FCaretX = 0;
    int FCaretY = 0;
    bool FWantAllKeys = false;
    TColor FColor = clBlack;
    TColor FOldFontColor = clWhite;
    bool FInFontChanged = false;
    int FScrollPos = 0;
    int FTextTop = 0;
    int FTextLeft = 0;
    int FTextWidth = 0;
    int FTextHeight = 0;
    IVaTerminalEmulation* FEmulation = nullptr;
    TColor FLocalEchoColor = clWhite;
    // Closed by its own destructor: no descriptor of it outlives the terminal.
    CaptureWriter FFileCapt;
    bool FCapture = false;
    std::string FCaptureFile;
    bool FCaptureAppend = false;
    // Why the file did not open, until a block reports it; then the capture fails
    // silently until it is switched off or given a new file.
    int FCaptureOpenError = 0;
    bool FCaptureFailed = false;

    bool FAnchorView = false;
    bool FPaused = false;
    bool FViewKeys = false;
    int FLinesBelow = 0;
    // What a fine-stepped wheel has turned short of a line.
    int FWheelRest = 0;

    // The selection, Start before End, a stretch of whole cells; empty when they meet.
    TTextPoint FSelStart;
    TTextPoint FSelEnd;
    // Where a drag began, in its unit; its mouse's last place while the left button is held.
    TTextPoint FDragFrom;
    TTextPoint FDragTo;
    TSelectUnit FDragUnit = TSelectUnit::Cells;
    bool FDragging = false;
    QPoint FDragAt;
    std::unique_ptr<QTimer> FDragScroll;
    // A paste's bytes the write queue had no room for yet.
    std::string FPasteRest;
    std::unique_ptr<QTimer> FPasteFeed;
    // Presses in a row, for double and triple clicks.
    int FClicks = 0;
    QElapsedTimer FLastClick;
    QPoint FLastClickAt;
    std::unique_ptr<TerminalFind> FFind;

    // A text output in progress counts its new lines instead of drawing each.
    bool FInTextOutput = false;
    int FPendingLines = 0;
    // The received block the emulation is showing, for OnReceivedPlaced.
    std::string_view FShownBlock;
    // The run being collected by DrawRow.
    std::string FRun;
    int FRunX = 0;
    int FRunY = 0;
    TColor FRunFg = 0;
    TColor FRunBg = 0;
    std::vector<int> FAdvances;
    QRect FDrawnRect;
};
