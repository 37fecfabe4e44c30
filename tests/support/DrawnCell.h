#pragma once

#include "terminal/VaTerminal.h"

#include <QImage>

namespace testing_support {

// Whether a pixel of the terminal's drawn cell at Column of logical line Line has
// Colour: a highlight shows in the cell's background around the glyph.
inline bool CellDrawnWith(TVaTerminal& Terminal, int Column, int Line, TColor Colour)
{
    const QImage& picture = Terminal.DrawBuffer().Image();
    const QRgb wanted = ColorToQColor(Colour).rgb() & 0xFFFFFF;
    const QRect cell = Terminal.CellRect(Column, Line) & picture.rect();
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) == wanted)
                return true;
    return false;
}

} // namespace testing_support
