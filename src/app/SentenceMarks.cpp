/*
 * Colours faulty NMEA sentences in the terminal buffer after they have been shown. Placed, hooked
 * to OnReceivedPlaced, records in FCells where each received run landed, keyed by stream offset
 * and an absolute line number. BlockArrives sets the block's offset and trims old runs.
 * SentenceFound queues faulty sentences in FFound, and Apply, run from a zero-interval timer or
 * the next block, turns them into Marks by recolouring the cells that still show their bytes.
 * Unmark restores the Was colours, and NoteTip shows the marks' notes as tips.
 */
#include "SentenceMarks.h"

#include "nmea/FaultNote.h"
#include "nmea/Sentence.h"
#include "platform/core/ExceptionHandler.h"
#include "terminal/VaTerminal.h"

#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>

namespace {

// Shows the note of the line under the mouse as the pane's tip.
class NoteTip : public QObject {
public:
    explicit NoteTip(const SentenceMarks& Marks) : FMarks(Marks) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() != QEvent::ToolTip)
            return false;
        const auto* help = static_cast<QHelpEvent*>(Event);
        // An empty note hides any tip and returns false, so the widget handles the event as usual;
        // returning true below consumes it.
        const std::string note = FMarks.NoteAt(help->pos());
        if (note.empty()) {
            QToolTip::hideText();
            return false;
        }
        QToolTip::showText(help->globalPos(), QString::fromStdString(note), static_cast<QWidget*>(Watched));
        return true;
    }

private:
    const SentenceMarks& FMarks;
};

// The cells of Line from Column on that still show Bytes, byte for byte.
template <typename Line>
auto CellsShowing(Line& Cells, int Column, const std::string& Bytes)
{
    // decltype keeps Line's constness, so Shows gets const cell pointers and Recolour gets
    // writable ones.
    std::vector<decltype(&Cells[0])> showing;
    const std::size_t from = static_cast<std::size_t>(Column);
    // Clamped to the line's length, so a Column past the end gives no cells; cells now holding
    // another byte are skipped.
    const std::size_t end = std::min(Cells.size(), from + Bytes.size());
    for (std::size_t x = from; x < end; ++x) {
        if (Cells[x].Ch == Bytes[x - from])
            showing.push_back(&Cells[x]);
    }
    return showing;
}

} // namespace

SentenceMarks::SentenceMarks(TVaTerminal& Terminal) : FTerminal(Terminal), FTip(std::make_unique<NoteTip>(*this))
{
    FTerminal.OnReceivedPlaced = [this](int Index, int Count, int Column, int Line) { Placed(Index, Count, Column, Line); };
    FTerminal.Widget()->installEventFilter(FTip.get());
    FAfterBlock.setSingleShot(true);
    FAfterBlock.setInterval(0);
    // A timer runs from the event loop, which no exception may reach.
    QObject::connect(&FAfterBlock, &QTimer::timeout, &FAfterBlock, [this] {
        try {
            Apply();
        } catch (...) {
            platform::HandleException(&FTerminal);
        }
    });
}

SentenceMarks::~SentenceMarks()
{
    // The hook captures this, so it is cleared before the object goes.
    FTerminal.OnReceivedPlaced = nullptr;
}

void SentenceMarks::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    if (!Value)
        Unmark();
}

void SentenceMarks::BlockArrives(int Count, std::uint64_t Offset)
{
    if (!FEnabled || Count <= 0)
        return;
    // Marks still queued from the previous block are made first, before this block's runs are
    // added.
    Apply();
    // A new stream counts from 0 again.
    if (Offset < FBlockOffset) {
        // The runs and the last end belong to the old stream's offsets, so both are dropped.
        FCells.Clear();
        FLastEnd = 0;
    }
    FBlockOffset = Offset;
    // The reader keeps no sentence longer than this: older bytes are no sentence's.
    const std::uint64_t kept = nmea::KeptSentenceLength;
    // The guard avoids unsigned wrap: when Offset is at or below kept, the cut falls at 0 and only
    // runs ending at or before FLastEnd are dropped.
    FCells.ForgetBefore(std::max(FLastEnd, Offset > kept ? Offset - kept : 0));
}

void SentenceMarks::Placed(int Index, int Count, int Column, int Line)
{
    if (!FEnabled)
        return;
    const TVaTerminalBuffer& buffer = FTerminal.Buffer();
    const TVaTerminalLine* line = buffer.StoredLine(Line);
    // The run's colour is read from its first cell, or is the font's colour when the line is
    // missing or too short.
    const TColor color = line && Column < static_cast<int>(line->size()) ? (*line)[static_cast<std::size_t>(Column)].FCol
                                                                         : FTerminal.Font().Color();
    // LinesAdded() minus the logical line stays fixed as the line scrolls; LogicalLine turns it
    // back.
    FCells.Add({FBlockOffset + static_cast<std::uint64_t>(Index), buffer.LinesAdded() - Line, Column, Count, color});
}

void SentenceMarks::SentenceFound(const nmea::Sentence& Item)
{
    if (!FEnabled)
        return;
    // Set for every sentence, faulty or not, since runs before its end can no longer belong to a
    // sentence.
    FLastEnd = Item.End;
    const nmea::FaultClass fault = Item.Class();
    if (fault == nmea::FaultClass::None)
        return;
    FFound.push_back({Item.Begin, fault == nmea::FaultClass::Checksum ? ChecksumColor : FaultColor, std::string(Item.Text),
                      nmea::FaultNote(Item)});
    FAfterBlock.start();
}

void SentenceMarks::Apply()
{
    FAfterBlock.stop();
    if (FFound.empty())
        return;
    for (const Found& item : FFound)
        MarkCells(item);
    FFound.clear();
    FCells.ForgetBefore(FLastEnd);
    ForgetLeftHistory();
    FTerminal.UpdateDisplay();
}

void SentenceMarks::MarkCells(const Found& Item)
{
    // For a sentence at Begin 100, a run starting at offset 110 with 10 cells takes
    // Bytes.substr(10, 10).
    for (const ReceivedCells::Run& run : FCells.Within(Item.Begin, Item.Begin + Item.Bytes.size())) {
        Mark mark{run.Line, run.Column, Item.Color, run.Color,
                  Item.Bytes.substr(static_cast<std::size_t>(run.Offset - Item.Begin), static_cast<std::size_t>(run.Count)),
                  Item.Note};
        // A mark is kept only when a cell changed. Was holds the run's colour so Unmark can put it
        // back.
        if (Recolour(mark, mark.Was, mark.Color) > 0)
            FMarks.push_back(std::move(mark));
    }
}

int SentenceMarks::Recolour(const Mark& Item, TColor From, TColor To)
{
    const int y = LogicalLine(Item.Line);
    if (y < 0)
        return 0;
    int changed = 0;
    for (TVaTerminalChar* cell : CellsShowing(FTerminal.Buffer().GetLine(y), Item.Column, Item.Bytes)) {
        // Only cells still in From change, so a cell recoloured since is left as it is.
        if (cell->FCol == From) {
            cell->FCol = To;
            ++changed;
        }
    }
    return changed;
}

bool SentenceMarks::Shows(const Mark& Item) const
{
    const int y = LogicalLine(Item.Line);
    const TVaTerminalLine* line = y < 0 ? nullptr : FTerminal.Buffer().StoredLine(y);
    if (!line)
        return false;
    const auto showing = CellsShowing(*line, Item.Column, Item.Bytes);
    return std::any_of(showing.begin(), showing.end(), [&](const TVaTerminalChar* Cell) { return Cell->FCol == Item.Color; });
}

int SentenceMarks::LogicalLine(std::int64_t Line) const
{
    const TVaTerminalBuffer& buffer = FTerminal.Buffer();
    const std::int64_t y = buffer.LinesAdded() - Line;
    return y >= 0 && y < buffer.Height() ? static_cast<int>(y) : -1;
}

void SentenceMarks::ForgetLeftHistory()
{
    // Marks are appended in stream order, so the oldest lines are at the front; popping stops at
    // the first mark still in the history.
    while (!FMarks.empty() && LogicalLine(FMarks.front().Line) < 0)
        FMarks.pop_front();
}

void SentenceMarks::Unmark()
{
    for (const Mark& mark : FMarks)
        Recolour(mark, mark.Color, mark.Was);
    FMarks.clear();
    FFound.clear();
    FCells.Clear();
    FAfterBlock.stop();
    FTerminal.UpdateDisplay();
}

std::string SentenceMarks::NoteAt(int Y) const
{
    const std::int64_t line = FTerminal.Buffer().LinesAdded() - Y;
    std::vector<const std::string*> notes;
    for (const Mark& mark : FMarks) {
        // A note already collected for this line is not added twice.
        const bool told = std::any_of(notes.begin(), notes.end(), [&](const std::string* Note) { return *Note == mark.Note; });
        if (mark.Line == line && !told && Shows(mark))
            notes.push_back(&mark.Note);
    }
    std::string text;
    for (const std::string* note : notes)
        text += (text.empty() ? "" : "\n") + *note;
    return text;
}

std::string SentenceMarks::NoteAt(const QPoint& Point) const
{
    // Scans the rows from ViewOffset; the first row whose cell rect spans Point's y gives the
    // logical line.
    for (int y = FTerminal.ViewOffset(); y < FTerminal.ViewOffset() + FTerminal.Rows(); ++y) {
        const QRect cell = FTerminal.CellRect(0, y);
        if (Point.y() >= cell.top() && Point.y() <= cell.bottom())
            return NoteAt(y);
    }
    return {};
}
