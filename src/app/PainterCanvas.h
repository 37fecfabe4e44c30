#pragma once

#include "controls/VaControls.h"

#include <QRegion>

class QPainter;

// A graphic control's canvas on a Qt painter, in the painter's font. Only Region is
// to be painted (all of it when empty).
class PainterCanvas : public TVaCanvas {
public:
    explicit PainterCanvas(QPainter& Painter, QRegion Region = {}) : FPainter(Painter), FRegion(std::move(Region)) {}

    bool NeedsPaint(const TVaRect& Rect) const override;
    void FillRect(const TVaRect& Rect, std::uint32_t Color) override;
    void FrameRect(const TVaRect& Rect, std::uint32_t Color) override;
    void Ellipse(const TVaRect& Rect, std::uint32_t Pen, bool Filled, std::uint32_t Fill) override;
    void TextRect(const TVaRect& Rect, const std::string& Text, std::uint32_t Color, Align Alignment) override;

private:
    QPainter& FPainter;
    QRegion FRegion;
};
