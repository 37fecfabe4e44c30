#pragma once

#include "platform/core/Object.h"
#include "platform/gui/Graphics.h"

#include <cstdint>
#include <vector>

class TVaTerminal;

// One character cell: the byte shown and its text and background colours.
struct TVaTerminalChar {
    char Ch = 0;
    TColor FCol = 0;
    TColor BCol = 0;

    friend bool operator==(const TVaTerminalChar&, const TVaTerminalChar&) = default;
};

using TVaTerminalLine = std::vector<TVaTerminalChar>;
using TVaTerminalLineArray = std::vector<TVaTerminalLine>;

// The terminal's text: a ring of lines holding the screen (the newest Rows lines) and
// the scroll-back history above it. Lines are addressed logically, 0 being the newest;
// scrolling blanks the oldest line and makes it the newest by advancing a counter, so
// it costs one line whatever the history's size. A line nothing has written yet holds
// no cells: it reads as zero cells and takes them when it is first written, so that a
// copy that keeps only the screen does not carry a history's memory.
class TVaTerminalBuffer : public TObject {
public:
    // Cells start zero; the owner fills them. Raises EInvalidPointer without an owner.
    TVaTerminalBuffer(TVaTerminal* AOwner, int AWidth, int AHeight);

    void AdjustWidth(int Value);
    void AdjustHeight(int Value);
    // Copies sizes, counter and flag, and the screen lines' cells (not the history);
    // also logical lines ViewFrom .. ViewTo - 1, a view into the history. Lines it
    // copied the last time and not now are let go: they read as zero cells again.
    void Assign(const TVaTerminalBuffer& Value, int ViewFrom = 0, int ViewTo = 0);
    void ClearBuffer();
    void ClearScreen();
    void InsertLineAndScroll();

    // The live line at logical line Y: writes through it reach the buffer.
    TVaTerminalLine& GetLine(int Y);
    // Logical line Y as it is stored, without marking the buffer modified; nullptr
    // outside the ring or for a line that holds no cells yet.
    const TVaTerminalLine* StoredLine(int Y) const;
    TColor GetFCol(int X, int Y) const;
    TColor GetBCol(int X, int Y) const;
    void SetCh(int X, int Y, char Value);
    void SetFCol(int X, int Y, TColor Value);
    void SetBCol(int X, int Y, TColor Value);

    bool Modified() const noexcept { return FModified; }
    void SetModified(bool Value) noexcept { FModified = Value; }

    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    int WinPos() const noexcept { return FWinPos; }
    // The physical index of logical line Y, for callers that have checked Y.
    int PhysicalIndex(int Y) const noexcept { return (FWinPos - Y) % FHeight; }
    // How many lines InsertLineAndScroll has added since the buffer was made: a line's
    // LinesAdded() - Y stays the same while new lines push it up the history.
    std::int64_t LinesAdded() const noexcept { return FLinesAdded; }

private:
    TVaTerminalChar BlankCell() const;
    void Blank(TVaTerminalLine& Line) const;
    // The line at physical index Index, given its cells if it holds none yet.
    TVaTerminalLine& Written(int Index);
    TVaTerminalChar& Cell(int X, int Y);
    const TVaTerminalChar& Cell(int X, int Y) const;
    void CheckCell(int X, int Y) const;
    void Resize(int AWidth, int AHeight);
    void CopyLine(const TVaTerminalBuffer& Value, int Y);

    TVaTerminal* FOwner;
    TVaTerminalLineArray FBuf;
    int FHeight = 0;
    int FWidth = 0;
    int FWinPos = 0;
    bool FModified = false;
    std::int64_t FLinesAdded = 0;
    // The physical indexes Assign copied the last time, sorted, and those it copies now.
    std::vector<int> FCopied;
    std::vector<int> FCopying;
    // Lines let go of, kept for their memory.
    TVaTerminalLineArray FSpare;
};
