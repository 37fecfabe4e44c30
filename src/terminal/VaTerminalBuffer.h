#pragma once

#include "platform/core/Object.h"
#include "platform/gui/Graphics.h"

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
// it costs one line whatever the history's size.
class TVaTerminalBuffer : public TObject {
public:
    // Cells start zero; the owner fills them. Raises EInvalidPointer without an owner.
    TVaTerminalBuffer(TVaTerminal* AOwner, int AWidth, int AHeight);

    void AdjustWidth(int Value);
    void AdjustHeight(int Value);
    // Copies sizes, counter and flag, and the screen lines' cells (not the history).
    void Assign(const TVaTerminalBuffer& Value);
    void ClearBuffer();
    void ClearScreen();
    void InsertLineAndScroll();

    // The live line at logical line Y: writes through it reach the buffer.
    TVaTerminalLine& GetLine(int Y);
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

private:
    TVaTerminalChar BlankCell() const;
    void Blank(TVaTerminalLine& Line) const;
    TVaTerminalChar& Cell(int X, int Y);
    const TVaTerminalChar& Cell(int X, int Y) const;
    void Resize(int AWidth, int AHeight);

    TVaTerminal* FOwner;
    TVaTerminalLineArray FBuf;
    int FHeight = 0;
    int FWidth = 0;
    int FWinPos = 0;
    bool FModified = false;
};
