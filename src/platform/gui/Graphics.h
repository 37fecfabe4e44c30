#pragma once

#include <cstdint>
#include <string>

class QColor;
class QFont;

// A colour: an RGB value 0x00BBGGRR, or a system colour (high byte 0xFF, low byte
// the system colour's index).
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clWindow = 0xFF000005;

QColor ColorToQColor(TColor Color);

enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontCharset { DEFAULT_CHARSET = 1, ANSI_CHARSET = 0 };

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A font as forms store it: Height below 0 is the character height in pixels, above
// 0 the cell height. The stored name is kept as it is; QFont substitution maps names
// this system lacks ("Tahoma", "Terminal") to installed faces.
class TFont {
public:
    std::string Name = "Tahoma";
    int Height = -11;
    TFontCharset Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    TFontPitch Pitch = fpDefault;
    unsigned Style = 0; // bits of TFontStyle

    QFont ToQFont() const;
};

// Maps the font names the forms store to faces every Debian machine with
// fonts-dejavu has. Called once by the application object.
void InstallFontSubstitutions();
