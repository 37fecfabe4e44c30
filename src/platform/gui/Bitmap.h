#pragma once

#include "Graphics.h"

#include <QFont>
#include <QImage>
#include <QRect>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class GlyphAtlas;
class TBitmap;

// Text output option: fill the text cells with the brush colour before drawing.
inline constexpr unsigned ETO_OPAQUE = 0x0002;

enum TBrushStyle { bsSolid, bsClear };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// One text output as the canvas received it; what tests see of the drawing.
struct TTextRun {
    int X = 0;
    int Y = 0;
    unsigned Options = 0;
    std::string Cells;
    std::vector<int> Dx;
    TColor FontColor = 0;
    TColor BrushColor = 0;
};

// Draws on a bitmap. Text is output as cells: each 8-bit cell value is drawn as its
// character (CellDisplayChar) at its own place, so the font's own advances never
// move the grid. Glyphs are prepared once per font, cell size and colour pair.
class TCanvas {
public:
    explicit TCanvas(TBitmap& Owner);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont& Font() noexcept { return FFont; }
    TBrush Brush;
    unsigned TextFlags = 0;

    void FillRect(const QRect& Rect);
    // Draws Source with its top-left corner at (X, Y).
    void Draw(int X, int Y, const TBitmap& Source);
    // Draws Count cells from (X, Y): cell i at X + Dx[0] + ... + Dx[i - 1], in the font
    // colour; with ETO_OPAQUE in Options on the brush colour, one font height high.
    void ExtTextOutCells(int X, int Y, unsigned Options, const char* Cells, int Count, const int* Dx);

    // Hears of every text output (tests).
    std::function<void(const TTextRun&)> OnTextRun;

private:
    const GlyphAtlas& Atlas(int Width);
    void FontChanged();

    TBitmap& FOwner;
    TFont FFont;
    QFont FQFont;
    std::string FFaceKey;
    int FTextHeight = 0;
    std::vector<std::unique_ptr<GlyphAtlas>> FAtlases;
};

// An off-screen picture, 32 bits a pixel.
class TBitmap {
public:
    TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const noexcept { return FImage.width(); }
    int Height() const noexcept { return FImage.height(); }
    // Resizes the picture; what lies in both sizes keeps its pixels.
    void SetSize(int AWidth, int AHeight);
    TCanvas& Canvas() noexcept { return FCanvas; }
    // Copies another bitmap's picture and size.
    void Assign(const TBitmap& Source);
    // Moves the picture Dy pixels down (up when negative); the rows it uncovers keep
    // what they showed.
    void ShiftRows(int Dy);

    QImage& Image() noexcept { return FImage; }
    const QImage& Image() const noexcept { return FImage; }

private:
    QImage FImage;
    TCanvas FCanvas;
};
