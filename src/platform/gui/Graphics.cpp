#include "Graphics.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>

#include <algorithm>
#include <array>
#include <cmath>

QColor ColorToQColor(TColor Color)
{
    if ((Color & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QApplication::palette();
        switch (Color) {
        case clBtnFace: return palette.color(QPalette::Button);
        case clWindowText: return palette.color(QPalette::WindowText);
        case clWindow: return palette.color(QPalette::Base);
        default: return palette.color(QPalette::Window);
        }
    }
    return QColor(static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF),
                  static_cast<int>((Color >> 16) & 0xFF));
}

std::uint32_t ColorToRgb(TColor Color)
{
    return ColorToQColor(Color).rgb();
}

namespace {

// A stored face this system lacks, the faces that stand in for it, and how many
// pixels to add to the character height so the stand-in fills the same cell.
struct Substitution {
    const char* Name;
    QStringList Faces;
    int HeightAdjust;
};

const std::array<Substitution, 3>& Substitutions()
{
    static const std::array<Substitution, 3> table = {{
        {"Tahoma", {"DejaVu Sans", "Liberation Sans", "Sans Serif"}, 0},
        {"MS Sans Serif", {"DejaVu Sans", "Liberation Sans", "Sans Serif"}, 0},
        // The raster face has no internal leading: at -11 its cell is 7 x 14, which
        // DejaVu Sans Mono gives at 12 pixels.
        {"Terminal", {"DejaVu Sans Mono", "Liberation Mono", "Monospace"}, 1},
    }};
    return table;
}

int HeightAdjust(const std::string& Name)
{
    for (const Substitution& s : Substitutions())
        if (QString::fromStdString(Name).compare(s.Name, Qt::CaseInsensitive) == 0)
            return s.HeightAdjust;
    return 0;
}

} // namespace

void TFont::SetName(const std::string& Value)
{
    if (Value.empty() || Value == FName)
        return;
    FName = Value;
    Changed();
}

void TFont::SetHeight(int Value)
{
    Value = std::clamp(Value, -MaxHeight, MaxHeight);
    if (Value == FHeight)
        return;
    FHeight = Value;
    Changed();
}

int TFont::Size() const noexcept
{
    return static_cast<int>(std::lround(-FHeight * 72.0 / 96.0));
}

void TFont::SetSize(int Value)
{
    // Clamped as a double: a size near the ends of the int range has a height beyond them.
    const double height = std::clamp(-(Value * 96.0 / 72.0), -1.0 * MaxHeight, 1.0 * MaxHeight);
    SetHeight(static_cast<int>(std::lround(height)));
}

void TFont::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();
}

void TFont::SetPitch(TFontPitch Value)
{
    if (Value == FPitch)
        return;
    FPitch = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value)
{
    if (Value.Bits() == FStyle.Bits())
        return;
    FStyle = Value;
    Changed();
}

void TFont::SetCharset(TFontCharset Value)
{
    if (Value == FCharset)
        return;
    FCharset = Value;
    Changed();
}

void TFont::Assign(const TPersistent* Source)
{
    const auto* font = dynamic_cast<const TFont*>(Source);
    if (!font) {
        TPersistent::Assign(Source);
        return;
    }
    FName = font->FName;
    FHeight = font->FHeight;
    FColor = font->FColor;
    FPitch = font->FPitch;
    FStyle = font->FStyle;
    FCharset = font->FCharset;
    Changed();
}

void TFont::Changed()
{
    if (OnChange)
        OnChange(this);
}

QFont TFont::ToQFont() const
{
    QFont font(QString::fromStdString(FName));
    if (FHeight < 0)
        font.setPixelSize(-FHeight + HeightAdjust(FName));
    else if (FHeight > 0)
        font.setPixelSize(FHeight * 4 / 5); // a cell height includes the leading
    if (FPitch == fpFixed) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    font.setBold(FStyle.Contains(fsBold));
    font.setItalic(FStyle.Contains(fsItalic));
    font.setUnderline(FStyle.Contains(fsUnderline));
    font.setStrikeOut(FStyle.Contains(fsStrikeOut));
    return font;
}

void InstallFontSubstitutions()
{
    for (const Substitution& s : Substitutions())
        QFont::insertSubstitutions(s.Name, s.Faces);
}
