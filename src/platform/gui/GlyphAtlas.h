#pragma once

#include <QFont>
#include <QImage>

#include <cstdint>

// The character a cell's byte is drawn as: its Windows-1252 character; control bytes
// and the bytes that code page leaves undefined as visible symbols in the style of the
// classic terminal font; 0x00 blank.
char16_t CellDisplayChar(std::uint8_t Byte) noexcept;

// The 256 cell values of one font drawn once, each in a cell of Width x Height pixels,
// in one colour on one background, ready to be copied into a 32-bit image.
class GlyphAtlas {
public:
    GlyphAtlas(const QFont& Font, int Width, int Height, QRgb Foreground, QRgb Background);

    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    QRgb Foreground() const noexcept { return FForeground; }
    QRgb Background() const noexcept { return FBackground; }

    // Copies the glyph of Byte with its top-left corner at (X, Y) into a 32-bit picture
    // of Width x Height pixels whose rows start Stride bytes apart, clipped to it.
    void Blit(uchar* Bits, qsizetype Stride, int Width, int Height, int X, int Y, std::uint8_t Byte) const;

private:
    QImage FStrip;
    int FWidth;
    int FHeight;
    QRgb FForeground;
    QRgb FBackground;
};
