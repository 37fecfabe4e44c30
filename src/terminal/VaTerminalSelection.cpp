// Selection, copy and paste: the mouse selects cells, words or lines (scrolling the
// view while a drag is held past the pane's edge), the selection is drawn inverted and
// copied as shown, and the clipboard's text is sent as if typed.
#include "VaTerminal.h"

#include "platform/core/CodePage.h"
#include "platform/core/ExceptionHandler.h"
#include "platform/gui/GlyphAtlas.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleHints>

#include <algorithm>

namespace {

// Each step of a drag held past the edge moves the view, sooner the farther away.
constexpr int DragScrollInterval = 50;
// A paste longer than the port's write queue goes on as the queue makes room.
constexpr int PasteFeedInterval = 10;

// Double-click word selection groups neighbouring cells of the same class: a run of Blank or Word
// cells is taken whole, while an Other cell is taken alone.
enum class CellClass { Blank, Word, Other };

// A cell is classed by the character it is shown as, not by its raw byte, so the code page decides
// what counts as a letter.
CellClass ClassOf(char Byte)
{
    const char16_t ch = CellDisplayChar(static_cast<std::uint8_t>(Byte));
    if (ch == u' ')
        return CellClass::Blank;
    // A number with its sign and point, a talker's "$GPGGA", a name: one word each.
    if (QChar(ch).isLetterOrNumber() || std::u16string_view(u"_.-+$").find(ch) != std::u16string_view::npos)
        return CellClass::Word;
    return CellClass::Other;
}

bool IsLineEnd(QChar Ch)
{
    return Ch == u'\r' || Ch == u'\n';
}

// Text as the keys that type it would send: its bytes, each line end as CR LF, and what
// the local echo shows, each line end as the CR that Enter echoes.
struct TypedText {
    std::string Bytes;
    std::string Echo;
    int Lines = 0;
};

TypedText Typed(const QString& Text)
{
    TypedText typed;
    typed.Bytes.reserve(static_cast<std::size_t>(Text.size()) + 16);
    bool lineOpen = false;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar ch = Text[i];
        if (IsLineEnd(ch)) {
            // Only CR followed by LF is merged, so "\n\r" is two line ends.
            if (ch == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
                ++i;
            typed.Bytes += "\r\n";
            typed.Echo += '\r';
            ++typed.Lines;
            lineOpen = false;
            continue;
        }
        // A character beyond 16 bits is one character the code page lacks.
        if (ch.isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate())
            ++i;
        // After a pair is skipped, ch is still its high half, so the whole pair becomes a single
        // '?'. A lone surrogate also becomes '?'.
        const char byte = ch.isSurrogate() ? '?' : codepage::NarrowChar(ch.unicode());
        typed.Bytes += byte;
        typed.Echo += byte;
        lineOpen = true;
    }
    if (lineOpen)
        ++typed.Lines;
    return typed;
}

} // namespace

std::int64_t TVaTerminal::LineNumber(int Y) const noexcept
{
    return FBuffer->LinesAdded() - Y;
}

int TVaTerminal::LogicalLine(std::int64_t Line) const noexcept
{
    return static_cast<int>(FBuffer->LinesAdded() - Line);
}

// The start is the oldest end of the selection; once its row reaches the buffer's height it has
// left the history, and the selection counts as gone.
bool TVaTerminal::HasSelection() const noexcept
{
    return FSelStart != FSelEnd && LogicalLine(FSelStart.Line) < FBuffer->Height();
}

// The range is half open: the end point's own cell is not selected.
bool TVaTerminal::IsSelected(int Y, int Column) const
{
    const TTextPoint cell{LineNumber(Y), Column};
    return cell >= FSelStart && cell < FSelEnd && HasSelection();
}

// The ends are put in order, and every empty selection becomes the default point, so empty
// selections compare equal. Setting the same range again does not repaint.
void TVaTerminal::SetSelection(TTextPoint Start, TTextPoint End)
{
    if (End < Start)
        std::swap(Start, End);
    if (Start == End)
        Start = End = TTextPoint{};
    if (Start == FSelStart && End == FSelEnd)
        return;
    FSelStart = Start;
    FSelEnd = End;
    // The cells keep their bytes and colours: only a full repaint shows the change.
    InvalidateAll();
}

void TVaTerminal::ClearSelection()
{
    FDragging = false;
    if (FDragScroll)
        FDragScroll->stop();
    SetSelection({}, {});
}

// An end at column 0 stops at the close of the line before it. For example, end {500,0} makes 499
// the last line. If that line is at or below the caret's row, new output could land in the
// selected cells, so the selection is dropped.
void TVaTerminal::DropSelectionBeforeOutput()
{
    if (FSelStart == FSelEnd)
        return;
    const std::int64_t lastLine = FSelEnd.Column > 0 ? FSelEnd.Line : FSelEnd.Line - 1;
    if (lastLine >= LineNumber(FCaretY))
        ClearSelection();
}

void TVaTerminal::DropSelectionOutOfHistory()
{
    if (FSelStart != FSelEnd && !HasSelection())
        ClearSelection();
}

// Scans inward from both ends of the buffer, skipping rows that hold only blanks. The selection
// then runs from column 0 of the oldest row with text to the full width of the newest. A buffer
// with no text clears the selection.
void TVaTerminal::SelectAll()
{
    auto holdsText = [this](int Y) {
        const TVaTerminalLine* line = FBuffer->StoredLine(Y);
        return line && std::any_of(line->begin(), line->end(),
                                   [](const TVaTerminalChar& Cell) { return ClassOf(Cell.Ch) != CellClass::Blank; });
    };
    int oldest = FBuffer->Height() - 1;
    while (oldest >= 0 && !holdsText(oldest))
        --oldest;
    int newest = 0;
    while (newest < oldest && !holdsText(newest))
        ++newest;
    if (oldest < 0) {
        ClearSelection();
        return;
    }
    SetSelection({LineNumber(oldest), 0}, {LineNumber(newest), FColumns});
    OfferPrimarySelection();
}

QString TVaTerminal::SelectedText() const
{
    QString text;
    if (!HasSelection())
        return text;
    const std::int64_t last = FSelEnd.Column > 0 ? FSelEnd.Line : FSelEnd.Line - 1;
    text.reserve(static_cast<qsizetype>((last - FSelStart.Line + 1) * (FColumns + 1)));
    for (std::int64_t number = FSelStart.Line; number <= last; ++number) {
        if (number != FSelStart.Line)
            text += u'\n';
        const TVaTerminalLine* line = FBuffer->StoredLine(LogicalLine(number));
        if (!line)
            continue;
        // Cells past the stored line or past FColumns are never read, so a narrowed line just ends
        // early.
        const int width = std::min(FColumns, static_cast<int>(line->size()));
        const int from = number == FSelStart.Line ? std::min(FSelStart.Column, width) : 0;
        const int to = number == FSelEnd.Line ? std::min(FSelEnd.Column, width) : width;
        const qsizetype start = text.size();
        for (int i = from; i < to; ++i)
            text += QChar(CellDisplayChar(static_cast<std::uint8_t>((*line)[static_cast<std::size_t>(i)].Ch)));
        qsizetype end = text.size();
        while (end > start && text[end - 1] == u' ')
            --end;
        text.truncate(end);
    }
    return text;
}

bool TVaTerminal::CopySelection()
{
    if (!HasSelection())
        return false;
    QGuiApplication::clipboard()->setText(SelectedText(), QClipboard::Clipboard);
    return true;
}

// Only platforms with a primary selection, such as X11, get the text; elsewhere nothing happens.
void TVaTerminal::OfferPrimarySelection() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void TVaTerminal::Paste(QClipboard::Mode Mode)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Where there is no primary selection, a middle click pastes the ordinary clipboard instead.
    if (Mode == QClipboard::Selection && !clipboard->supportsSelection())
        Mode = QClipboard::Clipboard;
    PasteText(clipboard->text(Mode));
}

// Returns the bytes written at once; the rest waits in FPasteRest. Pasting several lines needs the
// user's consent, and Cancel or closing the box returns 0 without sending or echoing anything.
int TVaTerminal::PasteText(const QString& Text)
{
    if (Text.isEmpty() || !FEmulation)
        return 0;
    const TypedText typed = Typed(Text);
    if (typed.Lines > 1) {
        // Several lines reach the device as several commands: the user says so first.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Paste"),
                        QStringLiteral("Send %1 lines (%2 bytes) to the port?")
                            .arg(typed.Lines)
                            .arg(static_cast<qsizetype>(typed.Bytes.size())),
                        QMessageBox::Cancel, Widget());
        box.setTextFormat(Qt::PlainText);
        QPushButton* paste = box.addButton(QStringLiteral("Paste"), QMessageBox::AcceptRole);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        if (box.clickedButton() != paste)
            return 0;
    }
    ShowNewestForTyping();
    if (FLocalEcho)
        AddControlBytes(typed.Echo, FLocalEchoColor, FColor);
    // Appending queues a second paste behind what is left of the first.
    FPasteRest += typed.Bytes;
    return FeedPaste();
}

// room is -1 while the port or the dispatcher is inactive, and then the queue is dropped. With
// room 0 nothing is written, but the timer keeps retrying. For example, with 5000 bytes queued and
// room 1024, at most 1024 are written and only the count WriteBuf reports is erased.
int TVaTerminal::FeedPaste()
{
    TVaCustomComm* comm = FDispatcher->Comm();
    const int room = comm && comm->Active() && FDispatcher->Active() ? comm->WriteBufFree() : -1;
    if (room < 0)
        FPasteRest.clear();
    int written = 0;
    if (room > 0 && !FPasteRest.empty()) {
        try {
            written = WriteBuf(FPasteRest.data(), static_cast<int>(std::min(FPasteRest.size(), static_cast<std::size_t>(room))));
        } catch (...) {
            FPasteRest.clear();
            throw;
        }
        FPasteRest.erase(0, static_cast<std::size_t>(std::max(0, written)));
    }
    if (!FPasteFeed && !FPasteRest.empty()) {
        FPasteFeed = std::make_unique<QTimer>();
        FPasteFeed->setInterval(PasteFeedInterval);
        // The timer is created on first need and swallows errors through HandleException, because
        // nothing above a timeout could catch them.
        QObject::connect(FPasteFeed.get(), &QTimer::timeout, [this] {
            try {
                FeedPaste();
            } catch (...) {
                platform::HandleException(this);
            }
        });
    }
    // The timer runs only while bytes wait. When the queue is not empty, the block above has
    // already created it.
    if (FPasteRest.empty() && FPasteFeed)
        FPasteFeed->stop();
    else if (!FPasteRest.empty() && !FPasteFeed->isActive())
        FPasteFeed->start();
    return written;
}

// Shift must match exactly, so Ctrl+C and Ctrl+V alone are not taken here. Returns true only when
// the key was used.
bool TVaTerminal::SelectionKey(std::uint16_t Key, TShiftState Shift)
{
    const TShiftState ctrl = TShiftState().Include(ssCtrl);
    const TShiftState shift = TShiftState().Include(ssShift);
    const TShiftState ctrlShift = TShiftState().Include(ssCtrl).Include(ssShift);
    if ((Key == 'C' && Shift == ctrlShift) || (Key == VK_INSERT && Shift == ctrl)) {
        CopySelection();
        return true;
    }
    if ((Key == 'V' && Shift == ctrlShift) || (Key == VK_INSERT && Shift == shift)) {
        Paste();
        return true;
    }
    return false;
}

// The pixel row is clamped into the pane, and row 0 on screen is the oldest line shown. For
// example, with FRows 25 and FScrollPos 0, the bottom row 24 maps to buffer row 0, the newest.
std::int64_t TVaTerminal::LineAt(int Y) const
{
    const int row = std::clamp((Y - FTextTop) / std::max(1, FLineHeight), 0, FRows - 1);
    return LineNumber(FScrollPos + FRows - 1 - row);
}

// Past the line's stored width, a click takes just that cell. For example, in "x=-12.5 m" a click
// on column 3 grows left to '-' at column 2 and right up to the blank at column 7, giving {2,7},
// which is "-12.5".
std::pair<int, int> TVaTerminal::WordAt(std::int64_t Line, int Column) const
{
    const TVaTerminalLine* line = FBuffer->StoredLine(LogicalLine(Line));
    const int width = line ? std::min(FColumns, static_cast<int>(line->size())) : 0;
    if (Column >= width)
        return {Column, Column + 1};
    auto classAt = [line](int i) { return ClassOf((*line)[static_cast<std::size_t>(i)].Ch); };
    const CellClass kind = classAt(Column);
    if (kind == CellClass::Other)
        return {Column, Column + 1};
    int from = Column;
    while (from > 0 && classAt(from - 1) == kind)
        --from;
    int to = Column + 1;
    while (to < width && classAt(to) == kind)
        ++to;
    return {from, to};
}

// In Cells mode the result is a boundary between cells, rounded to the nearest one. For example,
// with a width of 8 and X 13 pixels into the text, (13+4)/8 gives boundary 2.
std::pair<TVaTerminal::TTextPoint, TVaTerminal::TTextPoint> TVaTerminal::UnitAt(int X, int Y,
                                                                                 TSelectUnit Unit) const
{
    const std::int64_t line = LineAt(Y);
    // Above the text the drag reaches the top row's start, below it the bottom row's end.
    if (Y < FTextTop)
        return {{line, 0}, {line, 0}};
    if (Y >= FTextTop + FTextHeight)
        return {{line, FColumns}, {line, FColumns}};
    const int width = std::max(1, FCharWidth);
    switch (Unit) {
    case TSelectUnit::Lines: return {{line, 0}, {line, FColumns}};
    case TSelectUnit::Words: {
        const auto [from, to] = WordAt(line, std::clamp((X - FTextLeft) / width, 0, FColumns - 1));
        return {{line, from}, {line, to}};
    }
    case TSelectUnit::Cells: break;
    }
    const int boundary = std::clamp((X - FTextLeft + width / 2) / width, 0, FColumns);
    return {{line, boundary}, {line, boundary}};
}

void TVaTerminal::SelectionMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbMiddle) {
        Paste(QClipboard::Selection);
        return;
    }
    if (Button != mbLeft)
        return;
    // Qt tells a double click; a third press soon after it, where it was, makes a
    // triple click.
    const bool again = FLastClick.isValid() &&
                       FLastClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                       (QPoint(X, Y) - FLastClickAt).manhattanLength() < QGuiApplication::styleHints()->startDragDistance();
    if (Shift.Contains(ssDouble))
        FClicks = 2;
    else
        FClicks = FClicks == 2 && again ? 3 : 1;
    FLastClick.start();
    FLastClickAt = {X, Y};
    // One click selects cells, two select words and three select whole lines. The same unit is
    // kept for the rest of the drag.
    FDragUnit = FClicks == 3 ? TSelectUnit::Lines : FClicks == 2 ? TSelectUnit::Words : TSelectUnit::Cells;
    // The clicked unit becomes the anchor, and ExtendSelection keeps it selected whichever way the
    // drag goes.
    std::tie(FDragFrom, FDragTo) = UnitAt(X, Y, FDragUnit);
    FDragging = true;
    FDragAt = {X, Y};
    SetSelection(FDragFrom, FDragTo);
}

// Dragging before the anchor selects from the new unit to the anchor's end; otherwise the
// selection runs from the anchor's start to the farther of the two ends.
void TVaTerminal::ExtendSelection(int X, int Y)
{
    const auto [from, to] = UnitAt(X, Y, FDragUnit);
    if (from < FDragFrom)
        SetSelection(from, FDragTo);
    else
        SetSelection(FDragFrom, std::max(to, FDragTo));
}

// The scroll timer is created on first need. It runs only while the pointer is above or below the
// text rows, and each move there restarts nothing that is already running.
void TVaTerminal::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (!FDragging || !Shift.Contains(ssLeft))
        return;
    FDragAt = {X, Y};
    ExtendSelection(X, Y);
    const bool outside = Y < FTextTop || Y >= FTextTop + FTextHeight;
    if (!FDragScroll) {
        FDragScroll = std::make_unique<QTimer>();
        FDragScroll->setInterval(DragScrollInterval);
        QObject::connect(FDragScroll.get(), &QTimer::timeout, [this] { AutoScrollSelection(); });
    }
    if (outside && !FDragScroll->isActive())
        FDragScroll->start();
    else if (!outside)
        FDragScroll->stop();
}

// The farther past the edge the pointer is, the more lines each tick scrolls, up to one screen.
// For example, with a line height of 16 and the pointer 40 pixels below, 1+40/16 = 3 lines. The
// pointer's position then maps to a new line, so the selection grows.
void TVaTerminal::AutoScrollSelection()
{
    if (!FDragging) {
        FDragScroll->stop();
        return;
    }
    const int y = FDragAt.y();
    const int beyond = y < FTextTop ? FTextTop - y : y - (FTextTop + FTextHeight - 1);
    const int lines = std::min(FRows, 1 + beyond / std::max(1, FLineHeight));
    Scroll(y < FTextTop ? -lines : lines);
    ExtendSelection(FDragAt.x(), y);
}

// Releasing the button fixes the final extent, stops the scrolling and offers the text as the
// primary selection.
void TVaTerminal::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !FDragging)
        return;
    ExtendSelection(X, Y);
    FDragging = false;
    if (FDragScroll)
        FDragScroll->stop();
    OfferPrimarySelection();
}
