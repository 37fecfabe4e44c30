/*
 * Carries out a graphic control's canvas calls on a QPainter, turning each TVaRect into a QRect
 * and each colour through ColorToQColor. NeedsPaint tells the control which rectangles lie in the
 * region to paint, so the rest can be skipped.
 */
#include "PainterCanvas.h"

#include "platform/gui/Graphics.h"

#include <QPainter>

namespace {

QRect ToQRect(const TVaRect& Rect)
{
    return QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

} // namespace

bool PainterCanvas::NeedsPaint(const TVaRect& Rect) const
{
    // An empty region stands for the whole surface, so every rectangle then needs painting.
    return FRegion.isEmpty() || FRegion.intersects(ToQRect(Rect));
}

void PainterCanvas::FillRect(const TVaRect& Rect, std::uint32_t Color)
{
    FPainter.fillRect(ToQRect(Rect), ColorToQColor(Color));
}

void PainterCanvas::FrameRect(const TVaRect& Rect, std::uint32_t Color)
{
    FPainter.setPen(ColorToQColor(Color));
    FPainter.setBrush(Qt::NoBrush);
    // A one-pixel outline of drawRect(x, y, w, h) covers w + 1 columns, so the sizes less one keep
    // the frame inside the rectangle.
    FPainter.drawRect(Rect.Left, Rect.Top, Rect.Width() - 1, Rect.Height() - 1);
}

void PainterCanvas::Ellipse(const TVaRect& Rect, std::uint32_t Pen, bool Filled, std::uint32_t Fill)
{
    // Saved and restored so that antialiasing, pen and brush do not carry over to later calls.
    FPainter.save();
    FPainter.setRenderHint(QPainter::Antialiasing);
    FPainter.setPen(ColorToQColor(Pen));
    if (Filled)
        FPainter.setBrush(ColorToQColor(Fill));
    else
        FPainter.setBrush(Qt::NoBrush);
    // The half-pixel offset puts the antialiased outline on pixel centres, inside the rectangle.
    FPainter.drawEllipse(QRectF(Rect.Left + 0.5, Rect.Top + 0.5, Rect.Width() - 1, Rect.Height() - 1));
    FPainter.restore();
}

void PainterCanvas::TextRect(const TVaRect& Rect, const std::string& Text, std::uint32_t Color, Align Alignment)
{
    // Any alignment other than Left and Right centres the text.
    const Qt::Alignment horizontal =
        Alignment == Align::Left ? Qt::AlignLeft : (Alignment == Align::Right ? Qt::AlignRight : Qt::AlignHCenter);
    // Drawn into a rectangle, the text is clipped to it.
    FPainter.setPen(ColorToQColor(Color));
    FPainter.drawText(ToQRect(Rect), static_cast<int>(horizontal | Qt::AlignVCenter | Qt::TextSingleLine),
                      QString::fromStdString(Text));
}
