/*
 * Draws the program's images with a QPainter: a logo on a vertical sea-to-navy gradient with a
 * wave mark and two lines of text, a 32 px window icon reduced to a 16-entry indexed palette, and
 * an application icon drawn on a 64-unit grid scaled to any size. All three share DrawWaves and
 * the three colours, so the mark looks alike at every size.
 */
#include "Logo.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor navy(16, 42, 84);
const QColor sea(28, 110, 164);
const QColor signal(250, 190, 40);

// A satellite-dish wave: three arcs from a point, as a receiver's sign.
void DrawWaves(QPainter& Painter, QPointF Origin, qreal Step, const QColor& Color)
{
    // The pen is a third of the step wide with round ends; a step of 7 gives arcs about 2.3 px
    // thick.
    QPen pen(Color, Step / 3.0, Qt::SolidLine, Qt::RoundCap);
    Painter.setPen(pen);
    for (int i = 1; i <= 3; ++i) {
        const qreal r = Step * i;
        // Angles are in sixteenths of a degree, so each arc starts at 20° and spans 50°, above and
        // to the right of Origin; radii are Step, 2·Step and 3·Step, so Step 7 at (8, 32) reaches
        // up to y 11.
        Painter.drawArc(QRectF(Origin.x() - r, Origin.y() - r, 2 * r, 2 * r), 20 * 16, 50 * 16);
    }
    // The dot is filled without an outline, radius Step/2.5 (2.8 px for a step of 7); the painter
    // is left with no pen and this brush.
    Painter.setBrush(Color);
    Painter.setPen(Qt::NoPen);
    Painter.drawEllipse(Origin, Step / 2.5, Step / 2.5);
}

} // namespace

QImage MakeLogo()
{
    // RGB888 has no alpha, so the gradient filling the whole rectangle sets every pixel before
    // anything is drawn on it.
    QImage logo(134, 40, QImage::Format_RGB888);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, 40);
    background.setColorAt(0, sea);
    background.setColorAt(1, navy);
    painter.fillRect(logo.rect(), background);
    DrawWaves(painter, QPointF(8, 32), 7, signal);
    QFont font("DejaVu Sans");
    font.setPixelSize(17);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The name starts at x 34, clear of the outer arc, which ends near x 29.
    painter.drawText(QRect(34, 2, 100, 24), Qt::AlignLeft | Qt::AlignVCenter, "Talmorin");
    font.setPixelSize(9);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(signal);
    painter.drawText(QRect(35, 24, 100, 13), Qt::AlignLeft | Qt::AlignVCenter, "NMEA 0183 tools");
    return logo;
}

QImage MakeWindowIcon()
{
    // The image starts transparent, so the corners outside the rounded rectangle stay clear and
    // map to the palette's transparent entry.
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
        // The painter lives in this block so that its painting ends before the image is converted.
        QPainter painter(&icon);
        painter.setBrush(navy);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
        DrawWaves(painter, QPointF(7, 25), 6, signal);
    }
    // Sixteen colours, as the window icon's format asks: the classic palette, with
    // one entry given up for transparency.
    const QList<QRgb> palette = {
        qRgba(0, 0, 0, 0),    qRgb(128, 0, 0),     qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),      qRgb(128, 0, 128),   qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128),  qRgb(255, 0, 0),     qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),      qRgb(255, 0, 255),   qRgb(0, 255, 255), qRgb(255, 255, 255)};
    // ThresholdDither maps each pixel to a palette colour without a dither pattern.
    return icon.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
}

QImage MakeApplicationIcon(int Size)
{
    QImage icon(Size, Size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn in 64 units; a Size of 32 halves each coordinate.
    painter.scale(Size / 64.0, Size / 64.0);
    QLinearGradient background(0, 0, 0, 64);
    background.setColorAt(0, sea);
    background.setColorAt(1, navy);
    painter.setBrush(background);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    DrawWaves(painter, QPointF(14, 50), 12, signal);
    return icon;
}
