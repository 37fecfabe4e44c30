#pragma once

#include "platform/core/Classes.h"
#include "platform/core/Set.h"

#include <cstdint>
#include <string>

class QColor;
class QFont;

// A colour: an RGB value 0x00BBGGRR, or a system colour (high byte 0xFF, low byte
// the system colour's index).
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clWindow = 0xFF000005;

QColor ColorToQColor(TColor Color);
// The colour as 0xAARRGGBB with full alpha, the pixel value of a 32-bit image.
std::uint32_t ColorToRgb(TColor Color);

enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontCharset { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1 };
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

// A font as forms store it: Height below 0 is the character height in pixels, above
// 0 the cell height; Size is in points at 96 dots per inch. The stored name is kept
// as it is; substitution maps names this system lacks ("Tahoma", "Terminal") to
// installed faces. OnChange fires after every change that alters a value. A height
// beyond MaxHeight either way is taken as MaxHeight, the largest pixel size the font
// engine renders.
class TFont : public TPersistent {
public:
    static constexpr int MaxHeight = 0xFFFF;

    TFont() = default;

    const std::string& Name() const noexcept { return FName; }
    void SetName(const std::string& Value);
    int Height() const noexcept { return FHeight; }
    void SetHeight(int Value);
    int Size() const noexcept;
    void SetSize(int Value);
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor Value);
    TFontPitch Pitch() const noexcept { return FPitch; }
    void SetPitch(TFontPitch Value);
    TFontStyles Style() const noexcept { return FStyle; }
    void SetStyle(TFontStyles Value);
    TFontCharset Charset() const noexcept { return FCharset; }
    void SetCharset(TFontCharset Value);

    void Assign(const TPersistent* Source) override;

    QFont ToQFont() const;

    TNotifyEvent OnChange;

private:
    void Changed();

    std::string FName = "Tahoma";
    int FHeight = -11;
    TColor FColor = clWindowText;
    TFontPitch FPitch = fpDefault;
    TFontStyles FStyle;
    TFontCharset FCharset = DEFAULT_CHARSET;
};

// Maps the font names the forms store to faces every Debian machine with
// fonts-dejavu has. Called once by the application object.
void InstallFontSubstitutions();
