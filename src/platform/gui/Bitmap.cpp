/*
 * Draws into an off-screen 32-bit picture: TBitmap owns the QImage, and its TCanvas writes into
 * it. Opaque text runs are copied from glyph atlases, which the canvas caches per cell width and
 * colour pair; other text is drawn with QPainter. A font change drops every cached atlas. FillRect
 * and the atlas copies write pixels directly, so they rely on the RGB32 format that the
 * constructor and SetSize give the picture.
 */
#include "Bitmap.h"

#include "GlyphAtlas.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// Colour pairs kept per canvas: text and echo colours on one or two backgrounds.
constexpr std::size_t MaxAtlases = 8;

} // namespace

TCanvas::TCanvas(TBitmap& Owner) : FOwner(Owner)
{
    // The hook is set before the first FontChanged call, so the key, the QFont and the text height
    // are ready from the start.
    FFont.OnChange = [this](TObject*) { FontChanged(); };
    FontChanged();
}

TCanvas::~TCanvas() = default;

void TCanvas::FontChanged()
{
    // Only the face and size matter to the glyphs; the colour is taken per output.
    std::string key = FFont.Name() + '\n' + std::to_string(FFont.Height()) + '\n' +
                      std::to_string(FFont.Pitch()) + '\n' + std::to_string(FFont.Style().Bits());
    // An unchanged key keeps the atlases, so setting the same font again costs nothing.
    if (key == FFaceKey)
        return;
    FFaceKey = std::move(key);
    FQFont = FFont.ToQFont();
    FTextHeight = QFontMetrics(FQFont).height();
    // Every atlas was drawn with the old font, so none of them may be reused.
    FAtlases.clear();
}

const GlyphAtlas& TCanvas::Atlas(int Width)
{
    const QRgb fg = ColorToRgb(FFont.Color());
    const QRgb bg = ColorToRgb(Brush.Color);
    // The list is kept most recently used first: a hit moves to the front, so a match at index 2
    // in [A, B, C] gives [C, A, B].
    for (std::size_t i = 0; i < FAtlases.size(); ++i) {
        GlyphAtlas& atlas = *FAtlases[i];
        if (atlas.Width() == Width && atlas.Foreground() == fg && atlas.Background() == bg) {
            if (i != 0)
                std::rotate(FAtlases.begin(), FAtlases.begin() + static_cast<std::ptrdiff_t>(i),
                            FAtlases.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return *FAtlases.front();
        }
    }
    // When the list is full, the back entry, which was used longest ago, is dropped to keep at
    // most MaxAtlases.
    if (FAtlases.size() == MaxAtlases)
        FAtlases.pop_back();
    FAtlases.insert(FAtlases.begin(), std::make_unique<GlyphAtlas>(FQFont, Width, FTextHeight, fg, bg));
    return *FAtlases.front();
}

void TCanvas::FillRect(const QRect& Rect)
{
    // Clipping to the picture keeps the direct row writes inside the image; an empty area or a
    // clear brush draws nothing.
    const QRect clipped = Rect & FOwner.Image().rect();
    if (clipped.isEmpty() || Brush.Style == bsClear)
        return;
    const QRgb color = ColorToRgb(Brush.Color);
    QImage& image = FOwner.Image();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        // Each row is addressed through bytesPerLine and holds one QRgb per pixel.
        auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill(row + clipped.left(), row + clipped.right() + 1, color);
    }
}

void TCanvas::Draw(int X, int Y, const TBitmap& Source)
{
    QPainter painter(&FOwner.Image());
    painter.drawImage(X, Y, Source.Image());
}

void TCanvas::ExtTextOutCells(int X, int Y, unsigned Options, const char* Cells, int Count, const int* Dx)
{
    if (Count <= 0)
        return;
    // Dx must hold Count widths; the hook sees the run before it is drawn.
    if (OnTextRun) {
        TTextRun run{X, Y, Options, std::string(Cells, static_cast<std::size_t>(Count)),
                     std::vector<int>(Dx, Dx + Count), FFont.Color(), Brush.Color};
        OnTextRun(run);
    }
    QImage& image = FOwner.Image();
    if (Options & ETO_OPAQUE) {
        uchar* bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        int x = X;
        const GlyphAtlas* atlas = nullptr;
        for (int i = 0; i < Count; ++i) {
            // The atlas is looked up again only when the cell width changes, so a run of equal
            // widths needs one lookup.
            if (!atlas || atlas->Width() != Dx[i])
                atlas = &Atlas(Dx[i]);
            atlas->Blit(bits, stride, image.width(), image.height(), x, Y, static_cast<std::uint8_t>(Cells[i]));
            x += Dx[i];
        }
        return;
    }
    // Without a background, the glyphs are drawn over what is there.
    QPainter painter(&image);
    painter.setFont(FQFont);
    painter.setPen(ColorToQColor(FFont.Color()));
    // drawText places text by its baseline, so adding the ascent turns the cell's top Y into that
    // baseline.
    const int baseline = QFontMetrics(FQFont).ascent();
    int x = X;
    for (int i = 0; i < Count; ++i) {
        painter.drawText(QPointF(x, Y + baseline),
                         QString(QChar(CellDisplayChar(static_cast<std::uint8_t>(Cells[i])))));
        x += Dx[i];
    }
}

TBitmap::TBitmap() : FImage(0, 0, QImage::Format_RGB32), FCanvas(*this) {}

void TBitmap::SetSize(int AWidth, int AHeight)
{
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    if (AWidth == Width() && AHeight == Height())
        return;
    QImage resized(AWidth, AHeight, QImage::Format_RGB32);
    resized.fill(Qt::black);
    // Only the overlap is copied: going from 100x50 to 80x60 copies 50 rows of 80 pixels, and rows
    // 50 to 59 stay black.
    const int width = std::min(AWidth, Width());
    for (int y = 0; y < std::min(AHeight, Height()); ++y)
        std::memcpy(resized.scanLine(y), FImage.constScanLine(y), static_cast<std::size_t>(width) * sizeof(QRgb));
    FImage = std::move(resized);
}

void TBitmap::Assign(const TBitmap& Source)
{
    FImage = Source.FImage.copy();
}

void TBitmap::ShiftRows(int Dy)
{
    const int height = Height();
    // A shift of the whole height or more moves nothing and leaves the picture as it was.
    if (Dy == 0 || height == 0 || std::abs(Dy) >= height)
        return;
    const auto stride = static_cast<std::size_t>(FImage.bytesPerLine());
    uchar* bits = FImage.bits();
    const std::size_t moved = stride * static_cast<std::size_t>(height - std::abs(Dy));
    // memmove handles the overlapping ranges; with height 10 and Dy 3, rows 0 to 6 go to rows 3 to
    // 9, and rows 0 to 2 keep their pixels.
    if (Dy > 0)
        std::memmove(bits + stride * static_cast<std::size_t>(Dy), bits, moved);
    else
        std::memmove(bits, bits + stride * static_cast<std::size_t>(-Dy), moved);
}
