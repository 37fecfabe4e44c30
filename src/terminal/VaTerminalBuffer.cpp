/*
 * Implements the ring of lines. PhysicalIndex maps a logical line to a slot through FWinPos,
 * InsertLineAndScroll advances FWinPos, and AdjustHeight reorders the slots so that the mapping
 * still holds after the size changes. Writers reach cells through GetLine or the Set methods,
 * which give a line without cells its cells and set FModified. Readers use StoredLine or the const
 * Cell, which leave such lines empty. Assign makes a partial copy used for comparison: it copies
 * the screen and a window of the history, then drops lines it copied before but not now, keeping
 * up to one pass's worth of their memory in FSpare.
 */
#include "VaTerminalBuffer.h"

#include "VaTerminal.h"
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <utility>

namespace {

const char* const LineOutOfRange = "Line out of range in TVaTerminalBuffer.GetLine";
const char* const CellLineOutOfRange = "Line out of range in TVaTerminalBuffer.GetCh";
const char* const CellColumnOutOfRange = "Column out of range in TVaTerminalBuffer.GetCh";

} // namespace

TVaTerminalBuffer::TVaTerminalBuffer(TVaTerminal* AOwner, int AWidth, int AHeight) : FOwner(AOwner)
{
    if (!FOwner)
        throw EInvalidPointer("Owner of TVaTerminalBuffer cannot be nil !");
    // Resize runs while FBuf is still empty, so every line starts with no cells; FWidth is set
    // only afterwards.
    Resize(AWidth, AHeight);
    FWidth = AWidth;
    FHeight = AHeight;
    // Starting at AHeight makes PhysicalIndex(0) zero and keeps FWinPos - Y non-negative for every
    // Y below the height; with height 25, Y = 24 maps to slot 1.
    FWinPos = AHeight;
    FModified = true;
}

// New lines hold no cells yet, which reads as zero cells.
void TVaTerminalBuffer::Resize(int AWidth, int AHeight)
{
    FBuf.resize(static_cast<std::size_t>(AHeight));
    // Lines that already hold cells are cut, or padded with zero cells, to AWidth; lines without
    // cells stay empty.
    for (TVaTerminalLine& line : FBuf)
        if (!line.empty())
            line.resize(static_cast<std::size_t>(AWidth));
}

TVaTerminalLine& TVaTerminalBuffer::Written(int Index)
{
    TVaTerminalLine& line = FBuf[static_cast<std::size_t>(Index)];
    if (line.empty())
        line.resize(static_cast<std::size_t>(FWidth));
    return line;
}

TVaTerminalChar TVaTerminalBuffer::BlankCell() const
{
    return {' ', FOwner->Font().Color(), FOwner->Color()};
}

void TVaTerminalBuffer::Blank(TVaTerminalLine& Line) const
{
    Line.assign(static_cast<std::size_t>(FWidth), BlankCell());
}

void TVaTerminalBuffer::InsertLineAndScroll()
{
    FModified = true;
    Blank(FBuf[static_cast<std::size_t>((FWinPos + 1) % FHeight)]);
    ++FWinPos;
    ++FLinesAdded;
    // This keeps FWinPos within [FHeight, 3 * FHeight) without changing FWinPos % FHeight, so no
    // line moves. With height 4, FWinPos 12 becomes 4 + 0 = 4.
    if (FWinPos >= 3 * FHeight)
        FWinPos = FHeight + FWinPos % FHeight;
}

void TVaTerminalBuffer::ClearScreen()
{
    // One blank line is pushed per screen row, so the old screen moves into the history rather
    // than being erased.
    for (int i = 0, rows = FOwner->Rows(); i < rows; ++i)
        InsertLineAndScroll();
}

void TVaTerminalBuffer::ClearBuffer()
{
    FModified = true;
    for (TVaTerminalLine& line : FBuf)
        Blank(line);
}

void TVaTerminalBuffer::AdjustWidth(int Value)
{
    FModified = true;
    if (Value == FWidth)
        return;
    const TVaTerminalChar blank = BlankCell();
    for (TVaTerminalLine& line : FBuf) {
        // Bringing a line to FWidth first gives a line without cells FWidth zero cells. The second
        // resize then pads only the columns past the old width with blanks, or cuts them when the
        // width shrinks.
        line.resize(static_cast<std::size_t>(FWidth));
        line.resize(static_cast<std::size_t>(Value), blank);
    }
    FWidth = Value;
}

void TVaTerminalBuffer::AdjustHeight(int Value)
{
    FModified = true;
    const int height = FHeight;
    if (Value == height)
        return;
    const int newest = FWinPos % height;
    // The lines move: what Assign copied last is no longer where it was.
    FCopied.clear();
    if (Value > height) {
        TVaTerminalLine blank(static_cast<std::size_t>(FWidth), BlankCell());
        FBuf.resize(static_cast<std::size_t>(Value), blank);
        // The lines behind the newest one move up so that the new blank lines become
        // the oldest, whether or not the screen wraps round the ring's end: left in
        // place they would open a gap of blank lines inside the history.
        const int shift = Value - height;
        // For example, with height 4, newest 1 and Value 6, the slots [L1,L0,L3,L2,B,B] become
        // [L1,L0,B,B,L3,L2]. FWinPos 7 then maps Y = 0..5 to slots 1, 0, 5, 4, 3, 2.
        for (int j = height - 1; j > newest; --j)
            std::swap(FBuf[static_cast<std::size_t>(j)], FBuf[static_cast<std::size_t>(j + shift)]);
        FWinPos = Value + newest;
    } else {
        TVaTerminalLineArray ring(static_cast<std::size_t>(Value));
        // This keeps the newest Value lines and puts logical line k in slot Value - 1 - k.
        // PhysicalIndex still uses the old FHeight here, which is why FHeight changes only at the
        // end.
        for (int k = 0; k < Value; ++k)
            ring[static_cast<std::size_t>(Value - 1 - k)] = std::move(FBuf[static_cast<std::size_t>(PhysicalIndex(k))]);
        FBuf = std::move(ring);
        // With 2 * Value - 1, (FWinPos - k) % Value equals Value - 1 - k, and for Value of 1 or
        // more FWinPos lies in [Value, 3 * Value).
        FWinPos = 2 * Value - 1;
    }
    FHeight = Value;
}

void TVaTerminalBuffer::Assign(const TVaTerminalBuffer& Value, int ViewFrom, int ViewTo)
{
    if (Value.FHeight != FHeight || Value.FWidth != FWidth)
        Resize(Value.FWidth, Value.FHeight);
    FHeight = Value.FHeight;
    FWidth = Value.FWidth;
    FOwner = Value.FOwner;
    FWinPos = Value.FWinPos;
    FModified = Value.FModified;
    FLinesAdded = Value.FLinesAdded;
    FCopying.clear();
    // The min keeps the screen copy inside the ring when the owner has more rows than the buffer
    // has lines.
    const int rows = std::min(FOwner->Rows(), FHeight);
    for (int y = 0; y < rows; ++y)
        CopyLine(Value, y);
    // Starting at max(ViewFrom, rows) skips screen lines that were already copied, so no slot is
    // listed twice. With the default 0, 0, this loop copies nothing.
    for (int y = std::max(ViewFrom, rows); y < std::min(ViewTo, FHeight); ++y)
        CopyLine(Value, y);
    // The list is sorted for the binary_search below.
    std::sort(FCopying.begin(), FCopying.end());
    for (int index : FCopied)
        if (index < FHeight && !std::binary_search(FCopying.begin(), FCopying.end(), index)) {
            // Its memory serves the next line copied, up to one pass's worth.
            TVaTerminalLine& line = FBuf[static_cast<std::size_t>(index)];
            if (FSpare.size() < FCopying.size())
                FSpare.emplace_back().swap(line);
            else
                TVaTerminalLine().swap(line);
        }
    // After the swap, FCopied holds this pass's sorted slots and FCopying holds the old ones,
    // which are cleared at the start of the next pass.
    std::swap(FCopied, FCopying);
}

// A copy as one block; the line stays this buffer's own array.
void TVaTerminalBuffer::CopyLine(const TVaTerminalBuffer& Value, int Y)
{
    // This uses this buffer's FWinPos, which Assign has already set to Value's, so the same slot
    // holds the same logical line in both buffers.
    const int index = PhysicalIndex(Y);
    const TVaTerminalLine& source = Value.FBuf[static_cast<std::size_t>(index)];
    TVaTerminalLine& line = FBuf[static_cast<std::size_t>(index)];
    // A line without cells takes a spare line's memory first, so assign can reuse storage that an
    // earlier pass let go.
    if (line.empty() && !FSpare.empty()) {
        line.swap(FSpare.back());
        FSpare.pop_back();
    }
    // An empty source line leaves this line without cells, yet its slot is still recorded as
    // copied.
    line.assign(source.begin(), source.end());
    FCopying.push_back(index);
}

TVaTerminalLine& TVaTerminalBuffer::GetLine(int Y)
{
    // The buffer is marked modified before the range check, and even when the caller only reads
    // through the returned reference.
    FModified = true;
    if (Y < 0 || Y >= FHeight)
        throw ERangeError(LineOutOfRange);
    // Written gives a line without cells its FWidth cells, so the caller never receives an empty
    // line.
    return Written(PhysicalIndex(Y));
}

const TVaTerminalLine* TVaTerminalBuffer::StoredLine(int Y) const
{
    if (Y < 0 || Y >= FHeight)
        return nullptr;
    const TVaTerminalLine& line = FBuf[static_cast<std::size_t>(PhysicalIndex(Y))];
    return line.empty() ? nullptr : &line;
}

void TVaTerminalBuffer::CheckCell(int X, int Y) const
{
    if (Y < 0 || Y >= FHeight)
        throw ERangeError(CellLineOutOfRange);
    if (X < 0 || X >= FWidth)
        throw ERangeError(CellColumnOutOfRange);
}

const TVaTerminalChar& TVaTerminalBuffer::Cell(int X, int Y) const
{
    // A line without cells reads as this shared zero cell, so reading does not make the line take
    // cells; the non-const overload does, through Written.
    static const TVaTerminalChar zero{};
    CheckCell(X, Y);
    const TVaTerminalLine& line = FBuf[static_cast<std::size_t>(PhysicalIndex(Y))];
    return line.empty() ? zero : line[static_cast<std::size_t>(X)];
}

TVaTerminalChar& TVaTerminalBuffer::Cell(int X, int Y)
{
    CheckCell(X, Y);
    return Written(PhysicalIndex(Y))[static_cast<std::size_t>(X)];
}

TColor TVaTerminalBuffer::GetFCol(int X, int Y) const
{
    return Cell(X, Y).FCol;
}

TColor TVaTerminalBuffer::GetBCol(int X, int Y) const
{
    return Cell(X, Y).BCol;
}

void TVaTerminalBuffer::SetCh(int X, int Y, char Value)
{
    // FModified is set before Cell is called, so it stays set even when the range check throws.
    FModified = true;
    Cell(X, Y).Ch = Value;
}

void TVaTerminalBuffer::SetFCol(int X, int Y, TColor Value)
{
    FModified = true;
    Cell(X, Y).FCol = Value;
}

void TVaTerminalBuffer::SetBCol(int X, int Y, TColor Value)
{
    FModified = true;
    Cell(X, Y).BCol = Value;
}
