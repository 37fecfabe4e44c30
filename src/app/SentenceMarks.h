#pragma once

#include "ReceivedCells.h"
#include "platform/gui/Graphics.h"

#include <QTimer>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QPoint;
class TVaTerminal;
namespace nmea {
struct Sentence;
}

// Marks faulty NMEA sentences where the pane shows them: a wrong checksum in
// ChecksumColor, any other fault in FaultColor. Only the cells' text colour changes,
// in the pane's buffer; the pane draws the changed cells at its next frame. A
// sentence's fault is known when it ends, after its first cells were drawn and
// perhaps scrolled up the history: its cells are found where they are now. Cells that
// left the history are skipped, and so are cells written over since (another byte or
// colour). Over a marked line a tip says what is wrong.
class SentenceMarks {
public:
    static constexpr TColor ChecksumColor = clRed;
    static constexpr TColor FaultColor = 0x00BFFF;   // amber

    explicit SentenceMarks(TVaTerminal& Terminal);
    ~SentenceMarks();
    SentenceMarks(const SentenceMarks&) = delete;
    SentenceMarks& operator=(const SentenceMarks&) = delete;

    // On from the start. Switched off, nothing more is marked and the marks made go
    // back to the colours their cells had: a user who turns the marking off wants the
    // plain text.
    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool Value);

    // A received block of Count bytes, at stream offset Offset, is about to reach the
    // pane.
    void BlockArrives(int Count, std::uint64_t Offset);
    // The reader found Item, in the block arriving or before.
    void SentenceFound(const nmea::Sentence& Item);
    // Marks the cells of the faulty sentences found; runs by itself once the block
    // that ended them has been shown.
    void Apply();

    // What the marks on logical line Y say, one mark a line; empty for none.
    std::string NoteAt(int Y) const;
    // The same for the line under Point, in the pane's pixels.
    std::string NoteAt(const QPoint& Point) const;

private:
    struct Found {
        std::uint64_t Begin = 0;
        TColor Color = 0;
        std::string Bytes;
        std::string Note;
    };
    // A sentence's cells on one line.
    struct Mark {
        std::int64_t Line = 0;
        int Column = 0;
        TColor Color = 0;
        TColor Was = 0;
        std::string Bytes;
        std::string Note;
    };

    void Placed(int Index, int Count, int Column, int Line);
    void MarkCells(const Found& Item);
    // Cells of Item that still show its bytes in From take To; says how many did.
    int Recolour(const Mark& Item, TColor From, TColor To);
    bool Shows(const Mark& Item) const;
    // The logical line Line is now; -1 when it has left the history.
    int LogicalLine(std::int64_t Line) const;
    void ForgetLeftHistory();
    void Unmark();

    TVaTerminal& FTerminal;
    bool FEnabled = true;
    std::uint64_t FBlockOffset = 0;
    std::uint64_t FLastEnd = 0;   // of the latest sentence found
    ReceivedCells FCells;
    std::vector<Found> FFound;
    std::deque<Mark> FMarks;
    QTimer FAfterBlock;
    std::unique_ptr<QObject> FTip;
};
