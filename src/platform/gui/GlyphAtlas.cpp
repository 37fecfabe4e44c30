#include "GlyphAtlas.h"

#include "platform/core/CodePage.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <utility>
#include <array>
#include <cstring>

namespace {

// The classic terminal font's pictures of the control bytes 0x00..0x1F.
constexpr std::array<char16_t, 32> ControlSymbols = {
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC'};

constexpr char16_t DeleteSymbol = u'\u2302';    // house
constexpr char16_t UndefinedSymbol = u'\u2592'; // medium shade
// Text shaping drops the soft hyphen; the cell shows a plain one.
constexpr char16_t SoftHyphen = u'\u00AD';

// The rows of Image that hold anything but Background, as [first, last + 1).
std::pair<int, int> InkRows(const QImage& Image, QRgb Background)
{
    int first = Image.height();
    int last = -1;
    for (int y = 0; y < Image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(Image.constScanLine(y));
        if (std::any_of(row, row + Image.width(), [Background](QRgb pixel) { return pixel != Background; })) {
            first = std::min(first, y);
            last = y;
        }
    }
    return {first, last + 1};
}

} // namespace

char16_t CellDisplayChar(std::uint8_t Byte) noexcept
{
    if (Byte < ControlSymbols.size())
        return ControlSymbols[Byte];
    if (Byte == 0x7F)
        return DeleteSymbol;
    const char16_t ch = codepage::ToUnicode(Byte);
    if (ch >= 0x80 && ch < 0xA0)
        return UndefinedSymbol;
    if (ch == SoftHyphen)
        return u'-';
    return ch;
}

GlyphAtlas::GlyphAtlas(const QFont& Font, int Width, int Height, QRgb Foreground, QRgb Background)
    : FStrip(std::max(1, Width) * 256, std::max(1, Height), QImage::Format_RGB32), FWidth(std::max(1, Width)),
      FHeight(std::max(1, Height)), FForeground(Foreground), FBackground(Background)
{
    FStrip.fill(Background);
    // Each glyph is drawn with room above and below, then moved up or down as far as
    // its ink needs to lie inside the cell (an underscore below the descent, an
    // accent above the ascent), and copied into its cell.
    const int margin = FHeight;
    QImage scratch(FWidth, FHeight + 2 * margin, QImage::Format_RGB32);
    const int baseline = margin + QFontMetrics(Font).ascent();
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t ch = CellDisplayChar(static_cast<std::uint8_t>(byte));
        if (ch == u' ')
            continue;
        scratch.fill(Background);
        {
            QPainter painter(&scratch);
            painter.setFont(Font);
            painter.setPen(QColor::fromRgb(Foreground));
            painter.drawText(QPointF(0, baseline), QString(QChar(ch)));
        }
        const auto [first, last] = InkRows(scratch, Background);
        int top = margin;
        if (last > first) {
            if (last > top + FHeight)
                top = last - FHeight;
            if (first < top)
                top = std::max(first, last - FHeight);
        }
        for (int y = 0; y < FHeight; ++y)
            std::memcpy(FStrip.scanLine(y) + static_cast<qsizetype>(byte) * FWidth * qsizetype(sizeof(QRgb)),
                        scratch.constScanLine(top + y), static_cast<std::size_t>(FWidth) * sizeof(QRgb));
    }
}

void GlyphAtlas::Blit(uchar* Bits, qsizetype Stride, int Width, int Height, int X, int Y, std::uint8_t Byte) const
{
    const int left = std::max(0, -X);
    const int right = std::min(FWidth, Width - X);
    const int top = std::max(0, -Y);
    const int bottom = std::min(FHeight, Height - Y);
    if (left >= right || top >= bottom)
        return;
    const std::size_t bytes = static_cast<std::size_t>(right - left) * sizeof(QRgb);
    const qsizetype stripStride = FStrip.bytesPerLine();
    const uchar* from = FStrip.constBits() + top * stripStride + (Byte * FWidth + left) * qsizetype(sizeof(QRgb));
    uchar* to = Bits + (Y + top) * Stride + (X + left) * qsizetype(sizeof(QRgb));
    for (int row = top; row < bottom; ++row, from += stripStride, to += Stride)
        std::memcpy(to, from, bytes);
}
